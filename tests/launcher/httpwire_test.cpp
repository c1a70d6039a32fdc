#include "httpwire.h"

#include <gtest/gtest.h>

namespace {

using launcher::FileServer;

TEST(AnswerHead, WritesStatusLineHeadersAndConnection) {
    std::string head;
    launcher::appendHead(head, FileServer::error(404, "page not found"), "Sun, 06 Nov 1994 08:49:37 GMT", "close");
    EXPECT_EQ(head,
              "HTTP/1.1 404 Not Found\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n"
              "X-Content-Type-Options: nosniff\r\n"
              "Content-Length: 19\r\n"
              "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
              "Connection: close\r\n"
              "\r\n");
}

TEST(AnswerHead, FormatsHttpDates) {
    using namespace std::chrono;
    EXPECT_EQ(launcher::httpDate(sys_days(1994y / November / 6) + 8h + 49min + 37s), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(launcher::httpDate(sys_days(2024y / February / 29) + 23h + 59min + 59s + 999ms),
              "Thu, 29 Feb 2024 23:59:59 GMT");
    EXPECT_EQ(launcher::httpDate(sys_days(2000y / January / 1)), "Sat, 01 Jan 2000 00:00:00 GMT");
}

}  // namespace
