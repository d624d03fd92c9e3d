#pragma once
// The maker's account pages on quotesim's HTTP side: myprofile.do, password.jsp and enterorder.do
// answer only a "params" that is a logged-on session's token (403 otherwise). Their pages link
// back into the program ("!COMMAND[n]" and "#close").
#include <functional>
#include <string>

namespace quotesim {

class HttpSide;

// tokenOk: whether the query's token belongs to a logged-on session.
void AddAccountPages(HttpSide& http, std::function<bool(const std::string& token)> tokenOk);

} // namespace quotesim
