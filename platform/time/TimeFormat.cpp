/*
 * Expands a strftime-like UTF-16 format against a broken-down time, using fixed English names
 * instead of the locale's. FormatTm walks the format once, copying ordinary characters and turning
 * percent codes into text through Put, Num and Pick. The codes c, x and X call FormatTm again with
 * a spelled-out format that holds no such code itself, so the recursion goes one level deep.
 */
#include <cstdio>
#include <string>

#include "platform/time/Civil.h"

namespace qv {

namespace {

const char* const kDayShort[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kDayLong[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonShort[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kMonLong[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};

// Widening goes through unsigned char so that a byte such as 0xE9 becomes U+00E9 and is not
// sign-extended.
void Put(std::u16string& out, const char* s)
{
    for (; *s; ++s)
        out.push_back((char16_t)(unsigned char)*s);
}

void Num(std::u16string& out, long long v, int width, bool pad)
{
    char buf[32];
    if (pad)
        std::snprintf(buf, sizeof buf, "%0*lld", width, v);
    else
        std::snprintf(buf, sizeof buf, "%lld", v);
    Put(out, buf);
}

// An index outside the table, such as a tm_wday of 7, yields "?" and never reads past the names.
const char* Pick(const char* const* names, int i, int n) { return (i >= 0 && i < n) ? names[i] : "?"; }

} // namespace

std::u16string FormatTm(const char16_t* format, const struct tm& t)
{
    std::u16string out;
    if (!format)
        return out;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        const char16_t* start = p;
        bool alt = false;
        // The flag drops zero padding ("5" for "05") and picks the long form of c and x. Stepping
        // over it here lets the switch below land on the code letter.
        if (p[1] == u'#') {
            alt = true;
            ++p;
        }
        const bool pad = !alt;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
        switch (*++p) {
        case u'a': Put(out, Pick(kDayShort, t.tm_wday, 7)); break;
        case u'A': Put(out, Pick(kDayLong, t.tm_wday, 7)); break;
        case u'b': Put(out, Pick(kMonShort, t.tm_mon, 12)); break;
        case u'B': Put(out, Pick(kMonLong, t.tm_mon, 12)); break;
        case u'c': out += alt ? FormatTm(u"%A, %B %#d, %Y, %H:%M:%S", t) : FormatTm(u"%m/%d/%y %H:%M:%S", t); break;
        case u'x': out += alt ? FormatTm(u"%A, %B %#d, %Y", t) : FormatTm(u"%m/%d/%y", t); break;
        case u'X': out += FormatTm(u"%H:%M:%S", t); break;
        case u'd': Num(out, t.tm_mday, 2, pad); break;
        case u'H': Num(out, t.tm_hour, 2, pad); break;
        case u'I': Num(out, hour12, 2, pad); break;
        case u'j': Num(out, t.tm_yday + 1, 3, pad); break;
        case u'm': Num(out, t.tm_mon + 1, 2, pad); break;
        case u'M': Num(out, t.tm_min, 2, pad); break;
        case u'p': Put(out, t.tm_hour < 12 ? "AM" : "PM"); break;
        case u'S': Num(out, t.tm_sec, 2, pad); break;
        // Days before the first Sunday fall in week 0: a January 1 on a Monday gives (0 + 7 - 1) /
        // 7 = 0, on a Sunday 7 / 7 = 1.
        case u'U': Num(out, (t.tm_yday + 7 - t.tm_wday) / 7, 2, pad); break;
        // The inner term renumbers the days from Monday = 0 to Sunday = 6.
        case u'W': Num(out, (t.tm_yday + 7 - (t.tm_wday + 6) % 7) / 7, 2, pad); break;
        case u'w': Num(out, t.tm_wday, 1, pad); break;
        case u'y': Num(out, (t.tm_year + 1900) % 100, 2, pad); break;
        case u'Y': Num(out, t.tm_year + 1900LL, 4, pad); break;
        case u'z': {
            long off = t.tm_gmtoff;
            // The sign is written first and then removed, so -12600 seconds comes out as -0330.
            out.push_back(off < 0 ? u'-' : u'+');
            if (off < 0)
                off = -off;
            Num(out, off / 3600, 2, true);
            Num(out, off / 60 % 60, 2, true);
            break;
        }
        case u'Z': Put(out, t.tm_zone ? t.tm_zone : ""); break;
        case u'%': out.push_back(u'%'); break;
        // It has to return here: p is on the terminator, and the loop's own increment would step
        // past it.
        case 0:
            // A lone '%' at the end stays as it is.
            out.append(start, p);
            return out;
        default:
            // An unknown code is copied, not guessed at.
            out.append(start, p + 1);
            break;
        }
    }
    return out;
}

} // namespace qv
