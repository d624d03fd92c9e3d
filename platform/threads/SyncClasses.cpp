// The class library's synchronisation classes over the kernel objects.
#include "platform/Handles.h"
#include "platform/Log.h"
#include "platform/Sync.h"

// Wraps kernel handles in lock objects and adds two scope locks that give back what they took.
// CSyncObject owns one handle, closes it in its destructor and waits on it in Lock; the derived
// classes create the handle and supply the matching release, while CCriticalSection uses its own
// section and no handle. CSingleLock and CMultiLock record what was acquired, so that their
// destructors release only that.
CSyncObject::CSyncObject(LPCWSTR) {}

CSyncObject::~CSyncObject()
{
    if (m_hObject)
        CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout)
{
    DWORD r = WaitForSingleObject(m_hObject, timeout);
    // An abandoned mutex counts as locked: the wait did give this thread ownership, so it must be
    // released like any other.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

BOOL CSyncObject::Unlock(LONG, LPLONG) { return TRUE; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { InitializeCriticalSection(&m_sect); }

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock()
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

// The timeout is not used: the call waits until the section is free.
BOOL CCriticalSection::Lock(DWORD)
{
    EnterCriticalSection(&m_sect);
    return TRUE;
}

BOOL CCriticalSection::Unlock()
{
    LeaveCriticalSection(&m_sect);
    return TRUE;
}

// The class library throws a resource exception when its object cannot be created; callers here
// check the handle instead (m_hObject 0), and the failure is logged.
CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCWSTR name, LPSECURITY_ATTRIBUTES security) : CSyncObject(name)
{
    m_hObject = CreateEventW(security, manualReset, initiallyOwn, name);
    if (!m_hObject)
        QvLog("CEvent: the event could not be created");
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }

BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

BOOL CEvent::Unlock() { return TRUE; }

CMutex::CMutex(BOOL initiallyOwn, LPCWSTR name, LPSECURITY_ATTRIBUTES security) : CSyncObject(name)
{
    m_hObject = CreateMutexW(security, initiallyOwn, name);
    if (!m_hObject)
        QvLog("CMutex: the mutex could not be created");
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCWSTR name, LPSECURITY_ATTRIBUTES security)
    : CSyncObject(name)
{
    m_hObject = CreateSemaphoreW(security, initialCount, maxCount, name);
    if (!m_hObject)
        QvLog("CSemaphore: the semaphore could not be created");
}

BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount) { return ReleaseSemaphore(m_hObject, count, previousCount); }

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : m_pObject(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout)
{
    // A second Lock while held returns TRUE without waiting again, so one Unlock is enough to
    // balance it.
    if (!m_pObject || m_bAcquired)
        return m_bAcquired;
    m_bAcquired = m_pObject->Lock(timeout);
    return m_bAcquired;
}

BOOL CSingleLock::Unlock()
{
    // If the object refuses the release, m_bAcquired stays TRUE and the result is FALSE. Unlocking
    // when nothing is held returns TRUE.
    if (m_bAcquired && m_pObject)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount)
{
    if (m_bAcquired && m_pObject)
        m_bAcquired = !m_pObject->Unlock(count, previousCount);
    return !m_bAcquired;
}

// Keeps the caller's array, not a copy, and Unlock reads it again; the array and its objects must
// outlive this lock. The handles are copied once, here.
CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_ppObjectArray(objects),
      m_pHandleArray(new HANDLE[count ? count : 1]),
      m_bLockedArray(new BOOL[count ? count : 1]),
      m_dwCount(count)
{
    for (DWORD i = 0; i < count; ++i) {
        m_pHandleArray[i] = objects[i] ? objects[i]->m_hObject : 0;
        m_bLockedArray[i] = FALSE;
    }
    if (initialLock)
        Lock();
}

CMultiLock::~CMultiLock()
{
    Unlock();
    delete[] m_pHandleArray;
    delete[] m_bLockedArray;
}

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll)
{
    DWORD r = WaitForMultipleObjects(m_dwCount, m_pHandleArray, waitForAll, timeout);
    // For a wait on any object the offset is the index: with three handles, WAIT_OBJECT_0 + 2
    // marks only entry 2. A timeout or failure marks nothing.
    if (r < WAIT_OBJECT_0 + m_dwCount) {
        if (waitForAll) {
            for (DWORD i = 0; i < m_dwCount; ++i)
                m_bLockedArray[i] = TRUE;
        } else {
            m_bLockedArray[r - WAIT_OBJECT_0] = TRUE;
        }
    } else if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + m_dwCount) {
        // Abandoned mutexes are owned too, so they are marked for release in the same way.
        m_bLockedArray[waitForAll ? 0 : r - WAIT_ABANDONED_0] = TRUE;
        if (waitForAll)
            for (DWORD i = 0; i < m_dwCount; ++i)
                m_bLockedArray[i] = TRUE;
    }
    return r;
}

BOOL CMultiLock::Unlock()
{
    for (DWORD i = 0; i < m_dwCount; ++i) {
        // An entry whose release fails stays marked, so a later Unlock tries it again.
        if (m_bLockedArray[i] && m_ppObjectArray[i])
            m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock();
    }
    return TRUE;
}

BOOL CMultiLock::IsLocked(DWORD index) const { return index < m_dwCount && m_bLockedArray[index]; }
