// Windows command-line quoting: a pure function, so that it is tested on any machine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmdline {

// One argument quoted so that the usual Windows argument splitting (CommandLineToArgvW and the C
// runtime) gives it back unchanged: left bare when it is non-empty and holds no space, tab, line
// feed, vertical tab or double quote; otherwise wrapped in double quotes, with each double quote
// escaped by a backslash and the backslashes that precede a double quote (or the closing quote)
// doubled.
std::string quoteArgument(std::string_view argument);

// The command line for `program` followed by `args`. The program is parsed by the system with
// simpler rules (no escapes: it ends at the first space outside quotes), so it is wrapped in
// double quotes when it holds a space or a tab, or is empty; a program path cannot contain a
// double quote.
std::string commandLine(std::string_view program, const std::vector<std::string>& args);

}  // namespace cmdline
