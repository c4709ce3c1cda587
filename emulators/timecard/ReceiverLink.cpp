/*
 * Runs both ends of the emulated receiver line over a pseudo-terminal pair: open() creates the
 * pair and starts receiverThread, which opens the slave by path, decodes requests, asks
 * EmuReceiver for replies and writes them back, bent by any fault set through setFault. The card
 * side reads the master in readInto, which feeds m_decoder and stores packets in m_held (the
 * latest per id) and m_incoming (the packets read since the last await pass). send, drain and
 * await are built on readInto. m_mutex guards the card-side decoder and packet stores;
 * m_faultMutex guards the fault switch shared with the thread.
 */
#include "emulators/timecard/ReceiverLink.h"

#include "platform/serial/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace zq::emu {
namespace {

// Steady clock, so the deadlines below do not move when the wall clock is changed.
int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ReceiverLink::ReceiverLink(EmuReceiver& receiver) : m_receiver(receiver) {}

ReceiverLink::~ReceiverLink()
{
    close();
}

bool ReceiverLink::open()
{
    // Reopening first stops any running thread and closes the old descriptors.
    close();
    termios raw {};
    cfmakeraw(&raw);
    int master = -1, slave = -1;
    char name[128] = {};
    if (openpty(&master, &slave, name, &raw, nullptr) != 0)
        return false;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_master = master;
    // The slave descriptor stays open so that the line does not read as hung up before the
    // receiver thread has opened its own end.
    m_slaveKeep = slave;
    m_path = name;
    {
        std::lock_guard lock(m_mutex);
        m_decoder = FrameDecoder();
        m_incoming.clear();
        m_held.clear();
    }
    m_stop = false;
    m_farClosed = false;
    m_requestsSeen = 0;
    m_thread = std::thread(&ReceiverLink::receiverThread, this, m_path);
    // The receiver greets with its automatic reports once its end is open.
    const int64_t until = nowMs() + 2000;
    Packet p;
    // Returns as soon as packets with ids 0x46 and 0x42 have both been held, reading in slices of
    // at most 20 ms, for no longer than 2000 ms.
    while (nowMs() < until) {
        drain();
        if (held(0x46, p) && held(0x42, p))
            return true;
        bool down = false;
        readInto(20, down);
    }
    return true;
}

void ReceiverLink::close()
{
    // The receiver thread checks m_stop on each pass, after reads that wait at most 20 ms, so the
    // join below returns promptly.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    m_master = m_slaveKeep = -1;
}

void ReceiverLink::closeFarEnd()
{
    // m_farClosed is set before the slave closes so that readInto reports the line as down once
    // reads on the master fail.
    m_farClosed = true;
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_slaveKeep >= 0)
        ::close(m_slaveKeep);
    m_slaveKeep = -1;
}

void ReceiverLink::setFault(ReplyFault fault, int count)
{
    std::lock_guard lock(m_faultMutex);
    m_fault = fault;
    m_faultCount = count;
}

// Has its own FrameDecoder, separate from the card side's, so that requests and replies are
// counted apart.
void ReceiverLink::receiverThread(std::string path)
{
    SerialPort port;
    if (!port.open(path, 9600))
        return;
    FrameDecoder decoder;
    auto write = [&](const std::vector<uint8_t>& bytes) { port.writeAll(bytes.data(), bytes.size(), 500); };
    std::vector<uint8_t> greeting;
    for (const Packet& p : m_receiver.automaticReports()) {
        auto f = encodeFrame(p);
        greeting.insert(greeting.end(), f.begin(), f.end());
    }
    // The automatic reports go out as one write, frames back to back.
    write(greeting);
    uint8_t buf[512];
    while (!m_stop) {
        long n = port.readSome(buf, sizeof buf, 20);
        if (n < 0)
            break;
        std::vector<Packet> requests;
        decoder.feed(buf, size_t(n), nowMs(), requests);
        for (const Packet& req : requests) {
            ++m_requestsSeen;
            std::vector<Packet> replies = m_receiver.answer(req);
            ReplyFault fault = ReplyFault::None;
            {
                std::lock_guard lock(m_faultMutex);
                // A fault applies only to requests that have replies; a negative count never runs
                // out, while a positive one counts down, so setFault(Short, 2) cuts the next two
                // answers and then switches back to None.
                if (m_fault != ReplyFault::None && m_faultCount != 0 && !replies.empty()) {
                    fault = m_fault;
                    if (m_faultCount > 0 && --m_faultCount == 0)
                        m_fault = ReplyFault::None;
                }
            }
            std::vector<uint8_t> out;
            auto append = [&](const std::vector<uint8_t>& f) { out.insert(out.end(), f.begin(), f.end()); };
            switch (fault) {
            case ReplyFault::Silent:
                // Nothing at all is written for this request, not even the automatic reports.
                continue;
            case ReplyFault::Short: {
                auto f = encodeFrame(replies.front());
                // Only the first reply goes out, cut to half its frame: a 7-byte frame sends its
                // first 3 bytes, which leaves the card's decoder holding a partial packet until
                // the gap expires.
                f.resize(f.size() / 2);
                write(f);
                continue;
            }
            case ReplyFault::Empty:
                // Each frame then carries sync, count 1, id and checksum only.
                for (Packet& r : replies)
                    r.data.clear();
                break;
            case ReplyFault::Junk:
                // These three bytes go ahead of the replies, so the card's decoder counts them as
                // junk before it finds the sync byte.
                out = {0x00, 0x55, 0x13};
                break;
            default:
                break;
            }
            for (size_t i = 0; i < replies.size(); ++i) {
                auto f = encodeFrame(replies[i]);
                if (fault == ReplyFault::BadChecksum && i == 0)
                    f.back() = uint8_t(f.back() ^ 0x5A);
                append(f);
            }
            // The automatic reports follow every answer that is not Silent or Short.
            for (const Packet& p : m_receiver.automaticReports())
                append(encodeFrame(p));
            write(out);
        }
    }
}

bool ReceiverLink::send(const Packet& packet)
{
    if (m_master < 0)
        return false;
    // Takes in whatever is already waiting before the request goes out, so those bytes are not
    // read later as part of the answer.
    drain();
    const auto frame = encodeFrame(packet);
    size_t done = 0;
    const int64_t until = nowMs() + 500;
    while (done < frame.size()) {
        ssize_t n = ::write(m_master, frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (nowMs() > until) {
            return false;
        } else {
            pollfd p {m_master, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
    return true;
}

bool ReceiverLink::readInto(int timeoutMs, bool& lineDown)
{
    if (m_master < 0) {
        lineDown = true;
        return false;
    }
    pollfd p {m_master, POLLIN, 0};
    int r = ::poll(&p, 1, timeoutMs);
    // When nothing has arrived, a partial packet older than the decoder's gap is dropped here, so
    // a cut-off frame does not stay stuck.
    if (r <= 0) {
        std::lock_guard lock(m_mutex);
        m_decoder.expire(nowMs());
        return false;
    }
    uint8_t buf[512];
    ssize_t n = ::read(m_master, buf, sizeof buf);
    if (n <= 0) {
        // A master whose slave is closed reads EIO: the receiver has gone.
        if (n == 0 || errno != EAGAIN)
            lineDown = m_farClosed.load() || (p.revents & POLLHUP);
        if (lineDown)
            return false;
        ::poll(nullptr, 0, 1);
        return false;
    }
    std::lock_guard lock(m_mutex);
    std::vector<Packet> got;
    m_decoder.feed(buf, size_t(n), nowMs(), got);
    for (Packet& p : got) {
        // m_held keeps only the last packet of each id, replacing older ones; m_incoming keeps
        // every packet, in order.
        m_held[p.id] = p;
        m_incoming.push_back(std::move(p));
    }
    return true;
}

void ReceiverLink::drain()
{
    bool down = false;
    // Reads with a zero timeout until readInto finds nothing, so it never blocks.
    while (readInto(0, down)) {
    }
}

ReceiverLink::Outcome ReceiverLink::await(uint8_t wantId, uint8_t wantLength, int waitMs, Packet& reply)
{
    const int64_t until = nowMs() + waitMs;
    {
        std::lock_guard lock(m_mutex);
        // Packets already taken in are discarded, so only packets read during this call can answer
        // it.
        m_incoming.clear();
    }
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            for (const Packet& p : m_incoming) {
                if (p.id != wantId)
                    continue;
                reply = p;
                m_incoming.clear();
                // The length compared is the frame's count byte, data plus id: wantLength 5
                // matches 4 data bytes.
                return (wantLength == 0 || p.data.size() + 1 == wantLength) ? Outcome::Got : Outcome::Mismatch;
            }
            // Packets with other ids read during this pass are discarded; they remain in m_held.
            m_incoming.clear();
        }
        const int64_t left = until - nowMs();
        if (left <= 0)
            return Outcome::Silent;
        bool down = false;
        // Reads in slices of at most 10 ms, so both the deadline and a line going down are noticed
        // promptly.
        readInto(int(std::min<int64_t>(left, 10)), down);
        if (down)
            return Outcome::LineDown;
    }
}

bool ReceiverLink::held(uint8_t id, Packet& out) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_held.find(id);
    if (it == m_held.end())
        return false;
    out = it->second;
    return true;
}

FrameDecoder::Counts ReceiverLink::counts() const
{
    std::lock_guard lock(m_mutex);
    return m_decoder.counts();
}

} // namespace zq::emu
