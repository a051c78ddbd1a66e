// The request of the decoder's protocol: its bytes and its two descriptors
// in one message.
#include "platform/picture/DecoderProtocol.h"

#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace nimbolo::decoder {

namespace {

// The descriptors travel in this order: the picture file first, then the shared memory.
constexpr std::size_t Descriptors = 2;

// A message of the request's bytes, with room for the descriptors.
struct RequestMessage {
    // The one iovec covers the whole Request, so its bytes travel as a single packet, with the
    // control buffer carrying both descriptors alongside.
    explicit RequestMessage(Request& request) : part{&request, sizeof request} {
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }

    iovec part;
    // Aligned for cmsghdr so that CMSG_FIRSTHDR and CMSG_DATA may read it in place.
    alignas(cmsghdr) char control[CMSG_SPACE(Descriptors * sizeof(int))] = {};
    msghdr message{};
};

} // namespace

bool SendRequest(int socket, const Request& request, int picture, int memory) {
    // The message needs a non-const buffer, so a copy of the request is sent.
    Request copy = request;
    RequestMessage sending(copy);
    cmsghdr* header = CMSG_FIRSTHDR(&sending.message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(Descriptors * sizeof(int));
    const int fds[Descriptors] = {picture, memory};
    std::memcpy(CMSG_DATA(header), fds, sizeof fds);
    ssize_t sent = 0;
    do {
        sent = sendmsg(socket, &sending.message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    // Anything short of the whole request in one message counts as failure.
    return sent == static_cast<ssize_t>(sizeof copy);
}

bool ReceiveRequest(int socket, Request& request, int& picture, int& memory) {
    RequestMessage receiving(request);
    ssize_t got = 0;
    do {
        got = recvmsg(socket, &receiving.message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    // Zero bytes means the other end has closed; a missing or other control header means no
    // descriptors came.
    const cmsghdr* header = got > 0 ? CMSG_FIRSTHDR(&receiving.message) : nullptr;
    if (header == nullptr || header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS ||
        header->cmsg_len != CMSG_LEN(Descriptors * sizeof(int))) {
        return false;
    }
    int fds[Descriptors];
    std::memcpy(fds, CMSG_DATA(header), sizeof fds);
    // Both descriptors are already open in this process, so they are closed when the bytes are
    // refused.
    if (got != static_cast<ssize_t>(sizeof request) || request.magic != Magic ||
        request.kind != MessageKind::Request) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    picture = fds[0];
    memory = fds[1];
    return true;
}

} // namespace nimbolo::decoder
