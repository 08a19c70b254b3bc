#include <gtest/gtest.h>

#include "platform/wininet/client.h"

namespace {

constexpr DWORD plain = ICU_BROWSER_MODE | ICU_NO_ENCODE;
constexpr DWORD decode = plain | ICU_DECODE;

std::wstring Canonical(const std::wstring& url, DWORD flags = plain, DWORD room = INTERNET_MAX_URL_LENGTH) {
    std::wstring buffer(std::max<DWORD>(room, 1), L'x');
    DWORD size = room;
    SetLastError(0);
    if (!InternetCanonicalizeUrlW(url.c_str(), buffer.data(), &size, flags)) {
        return L"error " + std::to_wstring(GetLastError());
    }
    EXPECT_EQ(buffer[size], L'\0');
    return buffer.substr(0, size);
}

TEST(InternetUrl, CanonicalizesToOneSpelling) {
    const struct {
        const wchar_t* url;
        const wchar_t* canonical;
        DWORD flags = plain;
    } rows[] = {
        {L"HTTP://Host", L"http://host/"},
        {L"  https://HOST:8080/A/b ", L"https://host:8080/A/b"},
        {L"http:\\\\host\\a\\b", L"http://host/a/b"},
        {L"http://host/a/./b/../c", L"http://host/a/c"},
        {L"http://host/../../a", L"http://host/a"},
        {L"http://host/a/..", L"http://host/"},
        {L"http://host/a/b/.", L"http://host/a/b/"},
        {L"http://host/a//b", L"http://host/a//b"},
        {L"http://host/...", L"http://host/..."},
        {L"http://host?x=/../\\y", L"http://host/?x=/../\\y"},
        {L"http://host/a#b/../C", L"http://host/a#b/../C"},
        {L"http://Bob:Secret@Host/x", L"http://Bob:Secret@host/x"},
        {L"http://[::1]:81/x", L"http://[::1]:81/x"},
        {L"http://host/a%20b%2e", L"http://host/a%20b%2e"},
        {L"http://host/a%20b/%C3%BC", L"http://host/a b/\u00FC", decode},
        {L"http://host/%FF%20%C3x%zz%", L"http://host/%FF %C3x%zz%", decode},
        {L"http://host/a/%2e%2e/b", L"http://host/b", decode},
        {L"http://host/%0d%0a%00%7F", L"http://host/%0d%0a%00%7F", decode},
        {L"http://host/%C0%AF%ED%A0%80", L"http://host/%C0%AF%ED%A0%80", decode},
        {L"http://host/a?b%20c", L"http://host/a?b%20c", decode},
        {L"http://u%2F:p%40@host%2Fx/", L"http://u%2F:p@@host%2fx/", decode},
        {L"", L"error 12006"},
        {L"/sites/x", L"error 12006"},
        {L"host/x:y", L"error 12006"},
        {L"foo://host/", L"error 12006"},
        {L"http:/host", L"error 12005"},
        {L"http://host/a\nb", L"error 12005"},
        {L"http://host/a\x7F", L"error 12005"},
        {L"http://host/", L"error 87", ICU_BROWSER_MODE},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Canonical(row.url, row.flags), row.canonical) << row.url;
    }
}

TEST(InternetUrl, CanonicalUrlIsLimitedByTheRoomAndBy2083Characters) {
    const std::wstring head = L"http://host/";
    const std::wstring longest = head + std::wstring(2083 - head.size(), L'a');
    EXPECT_EQ(Canonical(longest), longest);
    EXPECT_EQ(Canonical(longest + L"a"), L"error 122");
    EXPECT_EQ(Canonical(longest + L"a", plain, 9000), L"error 122");
    EXPECT_EQ(Canonical(head, plain, 13), head);
    wchar_t small[12];
    DWORD size = 12;
    EXPECT_FALSE(InternetCanonicalizeUrlW(head.c_str(), small, &size, plain));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, 13u);
}

std::wstring Cracked(const wchar_t* url) {
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = parts.dwUserNameLength = parts.dwPasswordLength = parts.dwUrlPathLength = parts.dwExtraInfoLength =
        1;
    if (!InternetCrackUrlW(url, 0, 0, &parts)) {
        return L"error " + std::to_wstring(GetLastError());
    }
    const auto text = [](LPWSTR at, DWORD length) { return L"|" + std::wstring(at, length); };
    return std::to_wstring(parts.nScheme) + text(parts.lpszUserName, parts.dwUserNameLength) +
           text(parts.lpszPassword, parts.dwPasswordLength) + text(parts.lpszHostName, parts.dwHostNameLength) + L"|" +
           std::to_wstring(parts.nPort) + text(parts.lpszUrlPath, parts.dwUrlPathLength) +
           text(parts.lpszExtraInfo, parts.dwExtraInfoLength);
}

TEST(InternetUrl, CracksIntoParts) {
    const struct {
        const wchar_t* url;
        const wchar_t* parts;
    } rows[] = {
        {L"http://host/a/b?x#y", L"3|||host|80|/a/b|?x#y"},
        {L"HTTPS://Host", L"4|||Host|443||"},
        {L"https://host#a?b", L"4|||host|443||#a?b"},
        {L"http://bob:p@ss:w@host:8080/x@y", L"3|bob|p@ss:w|host|8080|/x@y|"},
        {L"http://bob@host", L"3|bob||host|80||"},
        {L"http://[2001:db8::1]:81/", L"3|||[2001:db8::1]|81|/|"},
        {L"http://host:/a", L"3|||host|80|/a|"},
        {L"http://host\\a", L"3|||host|80|\\a|"},
        {L"ftp://host/a", L"1|||host|21|/a|"},
        {L"http://host:65535/", L"3|||host|65535|/|"},
        {L"http://host:65536/", L"error 12005"},
        {L"http://host:99999999999999999999/", L"error 12005"},
        {L"http://host:8a/", L"error 12005"},
        {L"http:///path", L"error 12005"},
        {L"http://:80/", L"error 12005"},
        {L"http://bob@/", L"error 12005"},
        {L"http://[::1/", L"error 12005"},
        {L"http://[::1]x/", L"error 12005"},
        {L"http://ho st/", L"error 12005"},
        {L"http:host", L"error 12005"},
        {L"mailto:a@b", L"error 12006"},
        {L"host", L"error 12006"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Cracked(row.url), row.parts) << row.url;
    }
}

TEST(InternetUrl, CracksIntoBuffersOfTheCaller) {
    wchar_t host[5];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 5;
    ASSERT_TRUE(InternetCrackUrlW(L"http://host/rest", 11, 0, &parts));
    EXPECT_STREQ(host, L"host");
    EXPECT_EQ(parts.dwHostNameLength, 4u);
    EXPECT_EQ(parts.lpszUrlPath, nullptr);
    parts.dwHostNameLength = 4;
    EXPECT_FALSE(InternetCrackUrlW(L"http://host/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(parts.dwHostNameLength, 5u);
}

} // namespace
