#pragma once
// Internal to the platform: the one table that issues the 32-bit handles of windows, kernel
// objects (files, mappings, events, mutexes, threads...) and GDI objects. A handle is never
// reused while the process lives, so a stale handle finds nothing instead of a stranger.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/PlatformApi.h"

namespace qv {

// Anything a handle can name. Close() is what CloseHandle (or the kind's own destroy call)
// does before the entry leaves the table; objects stay alive while someone holds a reference.
struct PLATFORM_API HandleObject
{
    virtual ~HandleObject();
    virtual void Close() {}
    // Whether CloseHandle may close this kind (windows and GDI objects have calls of their own).
    virtual bool ClosableByCloseHandle() const { return true; }
};

class PLATFORM_API HandleTable
{
public:
    static HandleTable& Instance();

    uint32_t Add(std::shared_ptr<HandleObject> object);
    std::shared_ptr<HandleObject> Get(uint32_t handle) const;
    template <class T> std::shared_ptr<T> GetAs(uint32_t handle) const
    {
        return std::dynamic_pointer_cast<T>(Get(handle));
    }
    // Takes the entry out of the table and returns it (null when there was none).
    std::shared_ptr<HandleObject> Remove(uint32_t handle);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<uint32_t, std::shared_ptr<HandleObject>> m_objects;
    uint32_t m_next = 0x100;
};

} // namespace qv
