// The launcher: serves the embedded web application on 127.0.0.1:19743 and shows it in an
// application window of the browser; exits with status 0 when that window closes.
#include "app.h"

// A test build may shorten how long the default browser is served (see launcher::run).
#ifndef SHOPMORA_DEFAULT_BROWSER_QUIET_MS
#define SHOPMORA_DEFAULT_BROWSER_QUIET_MS 0
#endif

int main() {
    using namespace std::chrono;
    constexpr milliseconds quiet = SHOPMORA_DEFAULT_BROWSER_QUIET_MS > 0
                                       ? milliseconds(SHOPMORA_DEFAULT_BROWSER_QUIET_MS)
                                       : duration_cast<milliseconds>(launcher::kDefaultBrowserQuietTime);
    launcher::run(launcher::kListenPort, quiet);
    return 0;
}
