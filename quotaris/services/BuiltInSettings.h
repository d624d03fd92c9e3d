#pragma once
// Values the program was built with, each a setting of [\SysParam] that overrides it. The quote
// server of the tests and of scripts/run (quotesim) knows the same guest account and text key.
namespace builtin {

inline constexpr char16_t kProductTitle[] = u"Velmar证券分析决策系统";
inline constexpr char16_t kDefaultServerHost[] = u"127.0.0.1";
inline constexpr char16_t kAlternateHost[] = u"127.0.0.1";
inline constexpr char16_t kProductSite[] = u"http://www.velmar.example/";
inline constexpr char16_t kGuestUser[] = u"guest";
inline constexpr char16_t kGuestPassword[] = u"guest";
inline constexpr char16_t kGuestWelcome[] = u"欢迎使用Velmar证券分析决策系统！免费用户可使用行情与分析的基本功能。";
inline constexpr int kDefaultPort = 1818;
// The installer's download address (status bar's share link, missing-file message).
inline constexpr char16_t kDownloadSite[] = u"http://www.velmar.example/download/";
// The maker's service hotline and mailbox, beside ProductSite.
inline constexpr char16_t kHotline[] = u"400-000-0000";
inline constexpr char16_t kSupportMailbox[] = u"support@velmar.example";
// The desktop's programs of the tools menu (found in PATH when bare names).
inline constexpr char16_t kExplorerProgram[] = u"nautilus";
inline constexpr char16_t kCalculatorProgram[] = u"gnome-calculator";
inline constexpr char16_t kEditorProgram[] = u"gedit";
// The help book and key list: pages of the program's Data\html folder.
inline constexpr char16_t kHelpBookPage[] = u"help.html";
inline constexpr char16_t kKeyListPage[] = u"keys.html";
// The banner an outside information service opens its texts with (59 GBK bytes); the text unit
// drops it and what comes before it. Setting InfoBanner; quotesim sends the same.
inline constexpr char16_t kInfoBanner[] = u"本资讯由鑫源财经资讯中心提供,仅供参考，据此入市风险请自担。";
// The first line of the typed list's watermark, above the product title (ListWatermark).
inline constexpr char16_t kListWatermark[] = u"www.velmar.example";

} // namespace builtin
