// SPDX-License-Identifier: MIT
// The turn is a mutex named after the user and the input, which only the user may open. Another
// user could make that name first and hold it: anything under it that is not the user's own
// mutex is refused rather than waited for.
#include "input_turn.hpp"

#include "handles.hpp"
#include "socket.hpp"

#include <aclapi.h>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <span>

namespace windows {

namespace {

// Room for a structure that the system fills and the variable part that follows it, aligned
// as the structure and every part of it need.
template <typename Filled, std::size_t extra>
struct room_for {
    alignas(std::max(alignof(Filled),
                     alignof(DWORD))) std::array<std::byte, sizeof(Filled) + extra> bytes;

    [[nodiscard]] Filled* get() noexcept { return reinterpret_cast<Filled*>(bytes.data()); }
    [[nodiscard]] DWORD size() const noexcept { return static_cast<DWORD>(bytes.size()); }
};

// FNV-1a over `bytes`, continuing from `hash`.
constexpr std::uint64_t hashed(std::span<const std::byte> bytes,
                               std::uint64_t hash = 0xcbf2'9ce4'8422'2325) noexcept {
    for (const std::byte byte : bytes) {
        hash = (hash ^ std::to_integer<std::uint64_t>(byte)) * 0x100'0000'01b3;
    }
    return hash;
}

// The process's user, whose runs take turns with this one; false where it cannot be asked.
bool own_user(room_for<TOKEN_USER, SECURITY_MAX_SID_SIZE>& user) noexcept {
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
        return false;
    }
    DWORD size = 0;
    const bool asked = GetTokenInformation(token, TokenUser, user.get(), user.size(), &size) != 0;
    CloseHandle(token);
    return asked;
}

// What identifies `input` in every process: Windows names every pipe, an anonymous one by its
// maker's process and a counter, unique while it exists; a connection has its addresses. Its
// size, with `identity` set to its bytes; 0 where there is none, or minus the error code.
std::ptrdiff_t input_identity(HANDLE input, shared_input kind,
                              std::span<const std::byte>& identity) noexcept {
    // Not on the stack, which a large frame would make the system probe page by page.
    static room_for<FILE_NAME_INFO, 4096> room;
    if (kind == shared_input::stream_socket) {
        const std::ptrdiff_t size = connection_identity(input, room.bytes);
        if (size > 0) {
            identity = std::span(room.bytes).first(static_cast<std::size_t>(size));
        }
        return size;
    }
    if (GetFileInformationByHandleEx(input, FileNameInfo, room.get(), room.size()) != 0) {
        const FILE_NAME_INFO& named = *room.get();
        identity = {reinterpret_cast<const std::byte*>(named.FileName),
                    std::min<std::size_t>(named.FileNameLength,
                                          room.bytes.size() - offsetof(FILE_NAME_INFO, FileName))};
        return static_cast<std::ptrdiff_t>(identity.size());
    }
    // A named pipe whose other end has gone has no name left under Wine. Its runs share one turn
    // of the user's, which none holds for long: nothing more can come, so each finds its date or
    // the end at once. Wine's pipes from a Linux parent have no name at all.
    // Every pipe's name begins with a backslash, and this does not.
    static constexpr wchar_t other_end_gone[] = L"|other end gone|";
    switch (GetLastError()) {
        case ERROR_PIPE_NOT_CONNECTED:
            identity = std::as_bytes(std::span(other_end_gone));
            return static_cast<std::ptrdiff_t>(identity.size());
        case ERROR_INVALID_HANDLE:
            return 0;
        default:
            return failure();
    }
}

// A security descriptor that makes `user` the owner and lets no one else open the object.
struct users_own {
    room_for<ACL, sizeof(ACCESS_ALLOWED_ACE) + SECURITY_MAX_SID_SIZE> acl;
    SECURITY_DESCRIPTOR security;

    bool make(PSID user) noexcept {
        return InitializeAcl(acl.get(), acl.size(), ACL_REVISION) != 0 &&
               AddAccessAllowedAce(acl.get(), ACL_REVISION, MUTEX_ALL_ACCESS, user) != 0 &&
               InitializeSecurityDescriptor(&security, SECURITY_DESCRIPTOR_REVISION) != 0 &&
               SetSecurityDescriptorOwner(&security, user, FALSE) != 0 &&
               SetSecurityDescriptorDacl(&security, TRUE, acl.get(), FALSE) != 0;
    }
};

constexpr std::ptrdiff_t refused = -static_cast<std::ptrdiff_t>(ERROR_ACCESS_DENIED);

// 0 where `user` owns the object, else the refusal.
std::ptrdiff_t check_owner(HANDLE object, PSID user) noexcept {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR found = nullptr;
    const DWORD asked = GetSecurityInfo(object, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION,
                                        &owner, nullptr, nullptr, nullptr, &found);
    const bool ours = asked == ERROR_SUCCESS && owner != nullptr && EqualSid(owner, user) != 0;
    LocalFree(found);
    return ours ? 0 : refused;
}

// The mutex under `name`, made or opened, or null with the error code; another kind of object
// under the name, or a mutex that the user may not open, is the refusal.
HANDLE open_mutex(const turn_name& name, PSID user, std::ptrdiff_t& error) noexcept {
    users_own security{};
    if (!security.make(user)) {
        error = failure();
        return nullptr;
    }
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), &security.security, FALSE};
    HANDLE mutex = CreateMutexW(&attributes, FALSE, name.data());
    if (mutex == nullptr) {
        const DWORD code = GetLastError();
        error = code == ERROR_INVALID_HANDLE || code == ERROR_ACCESS_DENIED
                    ? refused
                    : -static_cast<std::ptrdiff_t>(code);
        return nullptr;
    }
    if (error = check_owner(mutex, user); error < 0) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

// The turn's name for `user` at `input`: a hash of the two, which only makes runs wait for each
// other where two inputs' collide. As name_turn gives.
std::ptrdiff_t name_for(HANDLE input, shared_input kind, PSID user, turn_name& name) noexcept {
    std::span<const std::byte> identity;
    if (const std::ptrdiff_t size = input_identity(input, kind, identity); size <= 0) {
        return size;
    }
    const std::uint64_t key =
        hashed(identity, hashed({static_cast<const std::byte*>(user), GetLengthSid(user)}));
    std::swprintf(name.data(), name.size(), L"Local\\04-date-turn-%016llx",
                  static_cast<unsigned long long>(key));
    return 1;
}

}  // namespace

std::ptrdiff_t name_turn(HANDLE input, shared_input kind, turn_name& name) noexcept {
    room_for<TOKEN_USER, SECURITY_MAX_SID_SIZE> user{};
    return own_user(user) ? name_for(input, kind, user.get()->User.Sid, name) : failure();
}

input_turn::~input_turn() {
    if (mutex_ != nullptr) {
        ReleaseMutex(mutex_);
        CloseHandle(mutex_);
    }
}

std::ptrdiff_t input_turn::take(HANDLE input, shared_input kind) noexcept {
    room_for<TOKEN_USER, SECURITY_MAX_SID_SIZE> user{};
    if (!own_user(user)) {
        return failure();
    }
    const PSID sid = user.get()->User.Sid;
    turn_name name{};
    if (const std::ptrdiff_t named = name_for(input, kind, sid, name); named <= 0) {
        return named;
    }
    std::ptrdiff_t error = 0;
    HANDLE mutex = open_mutex(name, sid, error);
    if (mutex == nullptr) {
        return error;
    }
    // An abandoned turn is the dead holder's: what it consumed is gone, the rest is intact.
    switch (WaitForSingleObject(mutex, INFINITE)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:
            mutex_ = mutex;
            return 0;
        default:
            error = failure();
            CloseHandle(mutex);
            return error;
    }
}

}  // namespace windows
