/*
 * Keeps one flag telling whether the tools are installed; the log line appears only when the flag
 * turns on.
 */
#include "devtools/DevTools.h"

#include "engine/base/Log.h"

namespace devtools {
namespace {
bool g_installed = false;
}  // namespace

void install() {
    if (g_installed) return;
    g_installed = true;
    ENG_LOG("devtools: developer tools are in this build");
}

void uninstall() { g_installed = false; }

bool isInstalled() { return g_installed; }

}  // namespace devtools
