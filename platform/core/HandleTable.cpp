/*
 * Maps 32-bit numbers to shared objects under one mutex. Add issues a number, Get lends a further
 * reference, and Remove hands back the table's own, so an object outlives its entry while a caller
 * still holds it.
 */
#include "platform/core/HandleTable.h"

namespace qv {

HandleObject::~HandleObject() = default;

HandleTable& HandleTable::Instance()
{
    static HandleTable* table = new HandleTable; // lives until exit, after every static user
    return *table;
}

uint32_t HandleTable::Add(std::shared_ptr<HandleObject> object)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    uint32_t h;
    // m_next starts at 0x100, so the first handle is 0x104.
    do {
        // Multiples of 4 like the system's, skipping 0 and the invalid value.
        m_next += 4;
        h = m_next;
    } while (h == 0 || h == 0xFFFFFFFFu || m_objects.count(h));
    m_objects.emplace(h, std::move(object));
    return h;
}

std::shared_ptr<HandleObject> HandleTable::Get(uint32_t handle) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(handle);
    return it == m_objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> HandleTable::Remove(uint32_t handle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_objects.find(handle);
    if (it == m_objects.end())
        return nullptr;
    // Moved out before the erase, so that no object's destructor runs while the mutex is held.
    auto object = std::move(it->second);
    m_objects.erase(it);
    return object;
}

} // namespace qv
