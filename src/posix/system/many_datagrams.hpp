// SPDX-License-Identifier: MIT
// How both Linux layers consume many datagrams in one call (recvmmsg(2)): one message a buffer,
// and each datagram's length as the call gives it, more than its buffer where it was cut.
#pragma once

#include "system/system.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <sys/socket.h>

namespace sys {

// The datagrams are queued already: the call takes them without a wait. MSG_TRUNC gives a
// datagram's whole length.
constexpr int many_datagrams_flags = MSG_DONTWAIT | MSG_TRUNC;

// Not on the stack, as the reader's buffers are not.
inline std::span<mmsghdr> messages_for(std::span<iovec> into) noexcept {
    static std::array<mmsghdr, most_datagrams_at_once> messages;
    const std::size_t count = std::min(into.size(), messages.size());
    for (std::size_t i = 0; i < count; ++i) {
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &into[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    return std::span(messages).first(count);
}

// What the call gave (`got`, a count or minus the error number), each length set.
inline ssize_t lengths_of(std::span<const mmsghdr> messages, ssize_t got,
                          std::span<std::size_t> lengths) noexcept {
    for (std::size_t i = 0; got > 0 && i < static_cast<std::size_t>(got); ++i) {
        const msghdr& header = messages[i].msg_hdr;
        const std::size_t cut_length =
            (header.msg_flags & MSG_TRUNC) != 0 ? header.msg_iov->iov_len + 1 : 0;
        lengths[i] = std::max<std::size_t>(messages[i].msg_len, cut_length);
    }
    return got;
}

}  // namespace sys
