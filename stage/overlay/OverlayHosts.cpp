/*
 * Holds the installed event reports without owning them, so they must outlive their use; the
 * getter never returns null.
 */
#include "stage/overlay/OverlayHosts.h"

namespace {
OverlayEventReports g_noReports;
OverlayEventReports* g_reports = nullptr;
}  // namespace

OverlayEventReports* getOverlayEventReports() { return g_reports ? g_reports : &g_noReports; }
void setOverlayEventReports(OverlayEventReports* reports) { g_reports = reports; }
