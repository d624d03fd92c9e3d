/*
 * Registers three fixed HTML pages with the HTTP side, each behind a token check. A request's
 * query goes through ParamsOf to get the token, the supplied check decides on it, and Page wraps
 * either the stored body or a 403 notice in the common layout.
 */
#include "tools/quotesim/HttpPages.h"

#include "tools/quotesim/HttpSide.h"

namespace quotesim {
namespace {

// The name must begin a part, so "xparams=1" does not match, and the value is returned undecoded.
// "a=1&params=XY" gives "XY"; a missing and an empty value both give an empty string.
std::string ParamsOf(const std::string& query)
{
    size_t at = 0;
    while (at < query.size()) {
        size_t end = query.find('&', at);
        if (end == std::string::npos)
            end = query.size();
        if (query.compare(at, 7, "params=") == 0)
            return query.substr(at + 7, end - at - 7);
        at = end + 1;
    }
    return std::string();
}

// Both arguments are inserted as they are, so they must already be valid HTML.
std::string Page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title><style>body{background:#101828;color:#e8e8e8;font-family:sans-serif;margin:24px}"
           "h1{font-size:22px;color:#ffb000}td{padding:6px 16px;border-bottom:1px solid #345}"
           "a{color:#6cf}</style></head><body><h1>" +
           title + "</h1>" + body + "</body></html>";
}

} // namespace

void AddAccountPages(HttpSide& http, std::function<bool(const std::string&)> tokenOk)
{
    struct Def
    {
        const char* path;
        const char* title;
        const char* body;
    };
    static const Def pages[] = {
        {"/stock/profile/myprofile.do", "查看用户信息",
         "<table><tr><td>用户名</td><td>guest</td></tr><tr><td>用户级别</td><td>免费用户</td></tr>"
         "<tr><td>有效期至</td><td>2027-12-31</td></tr></table>"
         "<p><a id=\"quotes\" href=\"x!COMMAND[1001]\">进入行情报价</a> | <a id=\"close\" "
         "href=\"#close\">关闭</a></p>"},
        {"/stock/profile/password.jsp", "修改用户密码",
         "<form><p>原密码 <input type=password></p><p>新密码 <input type=password></p></form>"
         "<p><a href=\"#close\">关闭</a></p>"},
        {"/stock/profile/enterorder.do", "在线交付",
         "<p>请选择服务期限后提交订单。</p><p><a href=\"#close\">关闭</a></p>"},
    };
    for (const Def& d : pages) {
        const std::string title = d.title, body = d.body;
        // The handler outlives this call, so it captures copies. HttpSide runs it on connection
        // threads without its lock, so tokenOk can be called from several threads at once.
        http.SetPage(d.path, [tokenOk, title, body](const std::string& query) -> std::pair<int, std::string> {
            const std::string token = ParamsOf(query);
            if (token.empty() || !tokenOk(token))
                return {403, Page("403", "<p>请先登录。</p>")};
            return {200, Page(title, body)};
        });
    }
}

} // namespace quotesim
