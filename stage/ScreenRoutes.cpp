/*
 * Keeps one process-wide table from route name to callback. A request is recorded before the
 * lookup, so a test also sees the names that had no callback.
 */
#include "stage/ScreenRoutes.h"

#include "engine/base/Log.h"

ScreenRoutes& ScreenRoutes::get() {
    static ScreenRoutes instance;
    return instance;
}

void ScreenRoutes::set(const std::string& name, Route route) {
    if (route)
        routes_[name] = std::move(route);
    else
        routes_.erase(name);
}

bool ScreenRoutes::has(const std::string& name) const { return routes_.count(name) != 0; }

bool ScreenRoutes::go(const std::string& name, const RouteArgs& args) {
    taken_.push_back({name, args});
    // From the 257th unerased entry on, each call drops the oldest, so positions in taken() shift
    // by one.
    if (taken_.size() > 256) taken_.erase(taken_.begin());  // a record, not a history
    auto it = routes_.find(name);
    if (it == routes_.end()) {
        ENG_WARN("ScreenRoutes: no screen answers the route '%s'", name.c_str());
        return false;
    }
    Route route = it->second;  // a route may replace itself while it runs
    route(args);
    return true;
}

void ScreenRoutes::reset() {
    routes_.clear();
    taken_.clear();
}
