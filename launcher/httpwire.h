// How an answer of the file server is written on an HTTP/1.1 connection: its status line and
// headers, and the form of the Date header.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "fileserver.h"

namespace launcher {

// The status line's text for `status` ("Not Found" for 404).
std::string_view reasonPhrase(unsigned status);

// Appends the status line and headers of `answer`, then "Date" and "Connection" when given
// (non-empty), then the blank line that ends the head.
void appendHead(std::string& out, const Answer& answer, std::string_view date, std::string_view connection);

// The HTTP form of a time: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string httpDate(std::chrono::system_clock::time_point when);

}  // namespace launcher
