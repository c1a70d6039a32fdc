#include "cmdline.h"

namespace cmdline {

std::string quoteArgument(std::string_view argument) {
    if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
        return std::string(argument);
    }
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless they precede a double quote.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, '\\');  // before the closing quote
    out += '"';
    return out;
}

std::string commandLine(std::string_view program, const std::vector<std::string>& args) {
    std::string out;
    if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
        out += '"';
        out += program;
        out += '"';
    } else {
        out += program;
    }
    for (const std::string& arg : args) {
        out += ' ';
        out += quoteArgument(arg);
    }
    return out;
}

}  // namespace cmdline
