// One table for class atoms and registered window messages (0xC000-0xFFFF), case-insensitive.
#include <QString>
#include <mutex>
#include <unordered_map>

#include "platform/Log.h"
#include "platform/messages/WindowRecord.h"
#include "platform/threads/ErrorCodes.h"

namespace qv {
namespace {

// The mutex guards both the map and the counter, so a lookup and the insertion that follows it are
// one step.
struct AtomTable
{
    std::mutex mutex;
    std::unordered_map<std::u16string, ATOM> byName;
    // Wider than a 16-bit ATOM on purpose: after 0xFFFF is handed out it holds 0x10000, which
    // marks the table as full instead of wrapping to 0.
    unsigned next = 0xC000;
};

AtomTable& Table()
{
    // Never deleted, so the table stays usable while static objects are destroyed at exit.
    static auto* t = new AtomTable;
    return *t;
}

std::u16string Key(const std::u16string& name)
{
    QString folded = QString::fromUtf16(name.data(), (qsizetype)name.size()).toUpper();
    return std::u16string(reinterpret_cast<const char16_t*>(folded.utf16()), (size_t)folded.size());
}

} // namespace

// Returns the existing atom when the name is known in any case, otherwise the next free number. 0
// means failure: an empty name, one over 255 units, or a full table.
ATOM AddAtom(const std::u16string& name)
{
    if (name.empty() || name.size() > 255)
        return 0;
    auto key = Key(name);
    auto& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byName.find(key);
    if (it != t.byName.end())
        return it->second;
    if (t.next > 0xFFFF) {
        QvLog("atom table full: '%s' not added",
              QString::fromUtf16(name.data(), (qsizetype)name.size()).toUtf8().constData());
        return 0;
    }
    ATOM a = (ATOM)t.next++;
    t.byName.emplace(key, a);
    return a;
}

// Only looks up; an unknown name gives 0 and is not added.
ATOM FindAtom(const std::u16string& name)
{
    auto& t = Table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byName.find(Key(name));
    return it == t.byName.end() ? 0 : it->second;
}

} // namespace qv

UINT RegisterWindowMessageW(LPCWSTR name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ATOM a = qv::AddAtom(name);
    if (!a)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return a;
}
