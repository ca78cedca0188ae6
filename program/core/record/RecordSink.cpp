/*
 * Writes a recording's buffers to shared memory or to a file. Shared-memory writes go straight to
 * WriteToMem from the caller's thread, padded to the connected block size. File writes are queued
 * to a TFileWriter, whose own thread opens, empties and writes the file. The two threads share the
 * writer's queue, spare buffers, byte counts and flags under its mutex, signalled both ways
 * through one condition variable. Open waits for the writer's open verdict, Write hands buffers
 * over and takes recycled ones back, and Close sets closing, lets the thread drain the queue and
 * joins it.
 */
#include "record/RecordSink.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "quosset/quosset.h"
#include "record/RecordFile.h"

namespace prog {

// The file's own thread and the queue in front of it.
struct TRecordSink::TFileWriter {
    std::string name;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<std::byte>> queue;
    // Vectors the writer has finished with; Write returns one of them to the caller in place of
    // the buffer it takes.
    std::vector<std::vector<std::byte>> spare;
    // Bytes queued or being written; Write compares it with kFileQueueBytes.
    size_t queued = 0;
    bool opened = false;  // the thread has tried the open
    bool closing = false;
    bool failed = false;
    // Set once Write has returned the failure, so Close does not report it a second time.
    bool failureTold = false;
    std::string error;
    TRecordFileError openError;
    std::atomic<uint64_t> written{0};
    std::jthread thread;

    // Moves every queued block to spare and zeroes queued. It also sets opened, so an Open still
    // waiting on the condition variable wakes and sees failed.
    void Fail(std::string text) {
        std::lock_guard lock(mutex);
        failed = true;
        error = std::move(text);
        for (auto& b : queue) spare.push_back(std::move(b));
        queue.clear();
        queued = 0;
        opened = true;
        changed.notify_all();
    }

    void Run() {
        ::pthread_setname_np(::pthread_self(), "zando-rec-file");
        // A write past the process's file-size limit fails with EFBIG, reported as a full disk;
        // the limit's signal, whose default ends the process, stays pending on this thread and
        // goes with it.
        sigset_t xfsz;
        sigemptyset(&xfsz);
        sigaddset(&xfsz, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &xfsz, nullptr);
        // Emptied only once the lock is ours, so another writer's file is never cut.
        TRecordFile file;
        // A refused open or truncate keeps the file fault for FileError and ends the thread.
        // "refused" stands in for faults that carry no errno, such as NoName or NotRegular.
        if (!file.Open(name) || !file.Empty()) {
            openError = file.Error();
            return Fail(name + ": " + (file.Error().Errno != 0 ? std::strerror(file.Error().Errno) : "refused"));
        }
        const int fd = file.Fd();
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        changed.notify_all();
        for (;;) {
            std::vector<std::byte> block;
            {
                std::unique_lock lock(mutex);
                // Close only sets closing, so blocks still queued are written first. The loop ends
                // only when the queue is empty.
                changed.wait(lock, [&] { return !queue.empty() || closing; });
                if (queue.empty()) break;
                block = std::move(queue.front());
                queue.pop_front();
            }
            std::string why;
            // The write runs outside the mutex, so Write can keep queuing while the disk is slow.
            const bool ok = WriteWhole(fd, block, &why);
            {
                std::lock_guard lock(mutex);
                // queued drops only after the write, so the block being written still counts
                // against kFileQueueBytes.
                queued -= block.size();
                spare.push_back(std::move(block));
            }
            if (!ok) {
                Fail(why);
                break;
            }
        }
    }

    bool WriteWhole(int fd, std::span<const std::byte> block, std::string* why) {
        // The file's size after the last whole buffer; a failed write cuts the file back to it.
        const uint64_t before = written.load(std::memory_order_relaxed);
        size_t done = 0;
        while (done < block.size()) {
            const ssize_t n = ::write(fd, block.data() + done, block.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            // A write that returns 0 is reported with ENOSPC's text.
            if (n < 0 && errno == EINTR) continue;
            *why = name + ": " + std::strerror(n < 0 ? errno : ENOSPC);
            // Whole buffers only: a part of one would shift every buffer a reader finds after it.
            if (done > 0 && ::ftruncate(fd, static_cast<off_t>(before)) == 0)
                ::lseek(fd, static_cast<off_t>(before), SEEK_SET);
            return false;
        }
        // The release store pairs with the acquire load in Bytes. It happens only after the whole
        // block went out, so Bytes never counts part of a buffer.
        written.store(before + block.size(), std::memory_order_release);
        return true;
    }
};

TRecordSink::TRecordSink() = default;

TRecordSink::~TRecordSink() {
    std::string ignored;
    Close(&ignored);
}

// Any earlier recording is closed and its writer and fault are cleared, so one sink can be opened
// again for a new target.
bool TRecordSink::Open(const TRecordTarget& target, std::string* error) {
    std::string ignored;
    Close(&ignored);
    file_.reset();
    fileError_ = {};
    target_ = target;
    memoryBytes_ = 0;
    if (target.Destination == TRecordTarget::Kind::SharedMemory) {
        if (target.BlockSize == 0) {
            *error = "shared memory block size 0";
            return false;
        }
        // block_ serves only to pad short buffers; it is refilled on each short write.
        block_.assign(target.BlockSize, std::byte{0});
        open_ = true;
        return true;
    }
    if (target.FileName.empty()) {
        *error = "no file name";
        fileError_ = {TRecordFileFault::NoName, 0};
        return false;
    }
    auto writer = std::make_unique<TFileWriter>();
    writer->name = target.FileName;
    TFileWriter* w = writer.get();
    // w stays valid after writer is moved into file_, because moving the unique_ptr does not move
    // the object it points to.
    writer->thread = std::jthread([w] { w->Run(); });
    std::unique_lock lock(w->mutex);
    // Waits until the thread has opened and emptied the file, or has failed; Fail sets opened too.
    w->changed.wait(lock, [&] { return w->opened; });
    if (w->failed) {
        *error = w->error;
        fileError_ = w->openError;
        lock.unlock();
        // The failed thread has returned already, so the join ends at once and the writer goes
        // with it.
        writer->thread.join();
        return false;
    }
    lock.unlock();
    file_ = std::move(writer);
    open_ = true;
    return true;
}

TRecordSink::TWrite TRecordSink::Write(std::vector<std::byte>& buffer, std::string* error) {
    if (!open_) {
        *error = "the recording is not open";
        return TWrite::Failed;
    }
    if (!file_) return WriteMemory(buffer, error);
    TFileWriter& w = *file_;
    {
        std::lock_guard lock(w.mutex);
        if (w.failed) {
            *error = w.error;
            w.failureTold = true;
            return TWrite::Failed;
        }
        // A buffer that would push the queue past kFileQueueBytes is Dropped, and the caller keeps
        // its vector. For example, with 63 MiB queued, a 2 MiB buffer is dropped.
        if (w.queued + buffer.size() > kFileQueueBytes) return TWrite::Dropped;
        std::vector<std::byte> next;
        if (!w.spare.empty()) {
            next = std::move(w.spare.back());
            w.spare.pop_back();
        }
        // The caller gets back a vector of its own buffer's size: a recycled one, or a new one
        // when none is spare.
        next.resize(buffer.size());
        w.queued += buffer.size();
        w.queue.push_back(std::move(buffer));
        buffer = std::move(next);
    }
    w.changed.notify_all();
    return TWrite::Written;
}

TRecordSink::TWrite TRecordSink::WriteMemory(std::span<const std::byte> buffer, std::string* error) {
    if (buffer.size() > block_.size()) {
        *error = "a buffer of " + std::to_string(buffer.size()) + " bytes does not fit a shared memory block of " +
                 std::to_string(block_.size());
        return TWrite::Failed;
    }
    const std::byte* block = buffer.data();
    // A full-size buffer goes to WriteToMem from its own storage; a shorter one is copied into
    // block_ and padded. For example, 0x18000 bytes in a 0x20000 block leave 0x8000 zero bytes.
    if (buffer.size() < block_.size()) {
        std::copy(buffer.begin(), buffer.end(), block_.begin());
        std::fill(block_.begin() + static_cast<std::ptrdiff_t>(buffer.size()), block_.end(), std::byte{0});
        block = block_.data();
    }
    const int32_t r = WriteToMem(target_.MemHandle, block);
    if (r != QUOSSET_OK) {
        *error = std::string("WriteToMem: ") + QuossetResultText(r);
        return TWrite::Failed;
    }
    // The count covers the whole block, padding included.
    memoryBytes_ += block_.size();
    return TWrite::Written;
}

bool TRecordSink::Close(std::string* error) {
    open_ = false;
    // A shared-memory sink has no file_, and a joined thread is no longer joinable, so a second
    // Close returns true at once.
    if (!file_ || !file_->thread.joinable()) return true;
    {
        std::lock_guard lock(file_->mutex);
        file_->closing = true;
    }
    file_->changed.notify_all();
    file_->thread.join();
    // A failure that Write has already returned as Failed is not reported again.
    const bool untold = file_->failed && !file_->failureTold;
    if (untold) *error = file_->error;
    // Bytes() keeps answering for the closed file until the next Open.
    return !untold;
}

uint64_t TRecordSink::Bytes() const {
    return file_ ? file_->written.load(std::memory_order_acquire) : memoryBytes_;
}

}  // namespace prog
