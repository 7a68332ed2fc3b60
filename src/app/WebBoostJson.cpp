// Boost.JSON compiled into the page once: the browser build takes Boost header-only
// (cmake/web/BoostConfig.cmake), so its sources come in here instead of from a library.
#include <boost/json/src.hpp>
