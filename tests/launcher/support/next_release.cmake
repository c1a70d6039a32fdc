# Script mode: writes OUT, the app.js of a later release: IN with one more line at the end.
#   cmake -DIN=<web/app.js> -DOUT=<file> -P next_release.cmake
file(READ "${IN}" text)
file(WRITE "${OUT}" "${text}// A later release of the page script.\n")
