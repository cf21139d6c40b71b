#include "workspace/workspace_store.h"

#include <cassert>

namespace lumacrest {

namespace fs = std::filesystem;

WorkspaceStore::WorkspaceStore(fs::path data_root, DataRootLock lock, db::Connection conn)
    : m_data_root(std::move(data_root)), m_root_lock(std::move(lock)), m_conn(std::move(conn)) {}

WorkspaceStore::ConnGuard::ConnGuard(WorkspaceStore& store)
    : m_lock(store.m_mutex), m_store(&store), m_uncaught(std::uncaught_exceptions()) {
    store.m_owner = std::this_thread::get_id();
}

WorkspaceStore::ConnGuard::~ConnGuard() {
    if (!m_lock.owns_lock()) return;
    m_store->m_owner = std::thread::id{};
    // An operation that aborts by an exception while holding the lock may have left the
    // connection half-way through its work: nothing may use it after that.
    if (std::uncaught_exceptions() > m_uncaught) m_store->m_poisoned = true;
}

Result<WorkspaceStore::ConnGuard> WorkspaceStore::lock_conn() {
    assert(m_owner.load() != std::this_thread::get_id() && "the store lock is already held by this thread");
    ConnGuard guard(*this);
    if (m_poisoned) return fail(StudioError::storage(std::string(kPoisonedMessage)));
    return guard;
}

}  // namespace lumacrest
