// Decisions and texts that need no server.

#include <gtest/gtest.h>

#include "frame/diagnostics/exceptions.h"
#include "http/answer_log.h"
#include "http/classify_answer.h"
#include "http/session.h"

namespace {

using Http::Demand;
using Http::Session;

TEST(ClassifyAnswer, StatusAndSchemesDecideWhatIsAskedOfUs) {
    struct Row {
        std::uint32_t status;
        bool names_schemes;
        Demand demand;
    };
    constexpr Row rows[] = {
        {200, false, Demand::none},   {302, true, Demand::none},     {401, true, Demand::account}, {401, false, Demand::sign_in},
        {407, true, Demand::account}, {407, false, Demand::sign_in}, {403, true, Demand::sign_in}, {403, false, Demand::sign_in},
        {404, true, Demand::none},    {500, true, Demand::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Http::ClassifyAnswer(row.status, row.names_schemes), row.demand) << row.status << ' ' << row.names_schemes;
    }
}

TEST(AnswerLog, NoHeaderLineShowsACookie) {
    const std::pair<const wchar_t*, const wchar_t*> rows[] = {
        {L"Set-Cookie: FedAuth=77; path=/", L"Cookie: FedAuth..."},
        {L"Cookie: a=1; rtFa=2", L"Cookie: ..."},
        {L"Cookie: rtFa=2", L"Cookie: rtFa..."},
        {L"SET-COOKIE:FedAuth=77", L"SET-COOKIE: ..."},
        {L"cookie : a=1", L"cookie : ..."},
        {L"Set-Cookie2x: a", L"Set-Cookie2x: a"},
        {L"HTTP/1.1 403 Forbidden", L"HTTP/1.1 403 Forbidden"},
    };
    for (const auto& [line, shown] : rows) {
        EXPECT_EQ(Http::HeaderLineForLog(line), shown);
    }
}

TEST(AnswerLog, AuthenticationHeaderGivesWayToAFixedText) {
    EXPECT_EQ(Http::HeaderTextForLog(L"X-Token: 77\nDepth: 0", L"X-Token: 77\n"), L"Cookie: FedAuth...\nDepth: 0");
    EXPECT_EQ(Http::HeaderTextForLog(L"Cookie: x=77\nDepth: 0\n", L""), L"Cookie: ...\nDepth: 0\n");
}

TEST(Uri, PortOfTheSchemeIsLeftOut) {
    struct Row {
        const wchar_t* scheme;
        std::uint16_t port;
        const wchar_t* uri;
    };
    const Row rows[] = {
        {L"http://", 80, L"http://host"},      {L"https://", 80, L"https://host:80"}, {L"https://", 443, L"https://host"},
        {L"http://", 443, L"http://host:443"}, {L"HTTPS://", 443, L"HTTPS://host"},   {L"http://", 0, L"http://host"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Http::GetUri(row.scheme, L"host", row.port), row.uri);
    }
}

TEST(Uri, IsTakenApartDecoded) {
    struct Row {
        const wchar_t* uri;
        std::wstring scheme, host;
        std::uint16_t port;
        std::wstring user, password, path;
    };
    const Row rows[] = {
        {L"https://Host/sites//x/", L"https://", L"host", 443, L"", L"", L"sites//x"},
        {L"http://host:8080", L"http://", L"host", 8080, L"", L"", L""},
        {L"http://ann:se%20cret@host/My%20Site/?x=1", L"http://", L"host", 80, L"ann", L"se cret", L"My Site"},
        {L"http://host///", L"http://", L"host", 80, L"", L"", L""},
    };
    for (const Row& row : rows) {
        std::wstring scheme, host, path;
        std::uint16_t port = 0;
        Session::Credentials account;
        Session::CrackUri(row.uri, &scheme, &host, &port, &account, &path);
        EXPECT_EQ(scheme, row.scheme);
        EXPECT_EQ(host, row.host);
        EXPECT_EQ(port, row.port);
        EXPECT_EQ(account.user, row.user);
        EXPECT_EQ(account.password, row.password);
        EXPECT_EQ(path, row.path);
    }
    EXPECT_THROW(Session::CrackUri(L"no url", nullptr, nullptr, nullptr, nullptr, nullptr), ApiException);
    try {
        Session::CrackUri(L"ftp://host/", nullptr, nullptr, nullptr, nullptr, nullptr);
        FAIL() << "another scheme was taken";
    } catch (const Exception& exception) {
        EXPECT_EQ(exception.message, L"Internet scheme should be either HTTP or HTTPS");
    }
}

} // namespace
