#include "httpwire.h"

namespace launcher {

std::string_view reasonPhrase(unsigned status) {
    switch (status) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 416: return "Range Not Satisfiable";
        case 431: return "Request Header Fields Too Large";
        case 500: return "Internal Server Error";
        default: return "Unknown";
    }
}

void appendHead(std::string& out, const Answer& answer, std::string_view date, std::string_view connection) {
    out += "HTTP/1.1 ";
    out += std::to_string(answer.status);
    out += ' ';
    out += reasonPhrase(answer.status);
    out += "\r\n";
    for (const Header& h : answer.headers) {
        out += h.name;
        out += ": ";
        out += h.value;
        out += "\r\n";
    }
    if (!date.empty()) {
        out += "Date: ";
        out += date;
        out += "\r\n";
    }
    if (!connection.empty()) {
        out += "Connection: ";
        out += connection;
        out += "\r\n";
    }
    out += "\r\n";
}

std::string httpDate(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    static constexpr std::string_view kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const sys_days day = floor<days>(when);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> time(floor<seconds>(when) - day);
    auto two = [](long v) {
        std::string s = std::to_string(v);
        if (s.size() < 2) s.insert(0, 1, '0');
        return s;
    };
    std::string out(kDays[weekday(day).c_encoding()]);
    out += ", ";
    out += two(static_cast<unsigned>(ymd.day()));
    out += ' ';
    out += kMonths[static_cast<unsigned>(ymd.month()) - 1];
    out += ' ';
    out += std::to_string(static_cast<int>(ymd.year()));
    out += ' ';
    out += two(time.hours().count());
    out += ':';
    out += two(time.minutes().count());
    out += ':';
    out += two(time.seconds().count());
    out += " GMT";
    return out;
}

}  // namespace launcher
