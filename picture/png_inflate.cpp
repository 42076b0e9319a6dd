// ISA-L's inflating of a PNG's image data, chunk after chunk, into pieces
// of whole rows.
#include "picture/png_inflate.hpp"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <system_error>

namespace picture {

namespace {

// Rows are inflated about this many bytes at a time: within the cache, in
// calls few enough that the inflater's own copy of its window at each
// costs little.
constexpr std::size_t kPieceBytes = 128 * 1024;
// Pieces a thread of its own may be ahead of the caller.
constexpr std::size_t kPlaces = 8;

}  // namespace

RowPieces::RowPieces(std::span<const std::uint8_t> file, const DataChunks& chunks,
                     std::size_t stride, std::size_t rows, bool threaded)
    : file_(file), chunks_(chunks), state_(std::make_unique<inflate_state>()) {
    isal_inflate_init(state_.get());
    // The zlib header read, and the checksum of the whole output checked.
    state_->crc_flag = ISAL_ZLIB;
    total_ = stride * rows;
    piece_bytes_ = stride * std::max<std::size_t>(1, kPieceBytes / stride);
    pieces_ = (total_ + piece_bytes_ - 1) / piece_bytes_;
    places_ = threaded ? std::min(kPlaces, pieces_) : 1;
    ring_.reset(new std::uint8_t[piece_bytes_ * places_]);
    if (!threaded) return;
    try {
        thread_ = std::thread([this] { inflate_all(); });
    } catch (const std::system_error&) {
        places_ = 1;
        return;
    }
    // The thread waits for this word before it starts: a new thread may be
    // run on this thread's core first, keeping this one from going on until
    // the scheduler moves one of them, while a waiting one is woken where
    // a core is free.
    {
        const std::lock_guard lock(mutex_);
        started_ = true;
    }
    freed_more_.notify_one();
}

RowPieces::~RowPieces() {
    if (!thread_.joinable()) return;
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    freed_more_.notify_one();
    thread_.join();
}

std::size_t RowPieces::bytes_of(std::size_t k) const {
    return std::min(piece_bytes_, total_ - k * piece_bytes_);
}

std::uint8_t* RowPieces::place_of(std::size_t k) const {
    return ring_.get() + k % places_ * piece_bytes_;
}

bool RowPieces::inflate(std::uint8_t* out, std::size_t n) {
    while (n > 0) {
        while (state_->avail_in == 0 && next_chunk_ < chunks_.size()) {
            const auto [offset, length] = chunks_[next_chunk_++];
            state_->next_in = const_cast<std::uint8_t*>(file_.data() + offset);
            state_->avail_in = length;
        }
        state_->next_out = out;
        state_->avail_out = static_cast<std::uint32_t>(n);
        const std::uint32_t in_before = state_->avail_in;
        const int r = isal_inflate(state_.get());
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) return false;
        const std::size_t made = n - state_->avail_out;
        // Nothing made, and the stream over or nothing more taken: it ends
        // too soon.
        if (made == 0 &&
            (state_->block_state == ISAL_BLOCK_FINISH || in_before == state_->avail_in))
            return false;
        out += made;
        n -= made;
    }
    return true;
}

bool RowPieces::ends_here() {
    // Inflating on into a byte of room must give nothing and finish.
    while (state_->block_state != ISAL_BLOCK_FINISH) {
        while (state_->avail_in == 0 && next_chunk_ < chunks_.size()) {
            const auto [offset, length] = chunks_[next_chunk_++];
            state_->next_in = const_cast<std::uint8_t*>(file_.data() + offset);
            state_->avail_in = length;
        }
        std::uint8_t spare[1];
        state_->next_out = spare;
        state_->avail_out = sizeof spare;
        const std::uint32_t in_before = state_->avail_in;
        const int r = isal_inflate(state_.get());
        if (r != ISAL_DECOMP_OK && r != ISAL_END_INPUT) return false;
        if (state_->avail_out != sizeof spare) return false;
        if (state_->block_state != ISAL_BLOCK_FINISH && in_before == state_->avail_in) return false;
    }
    if (state_->avail_in != 0) return false;
    return std::all_of(chunks_.begin() + static_cast<std::ptrdiff_t>(next_chunk_), chunks_.end(),
                       [](const auto& c) { return c.second == 0; });
}

void RowPieces::inflate_all() {
    for (std::size_t k = 0; k < pieces_; ++k) {
        {
            std::unique_lock lock(mutex_);
            freed_more_.wait(lock, [&] { return stop_ || (started_ && freed_ + places_ > k); });
            if (stop_) return;
        }
        const bool ok = inflate(place_of(k), bytes_of(k));
        {
            const std::lock_guard lock(mutex_);
            if (ok)
                inflated_ = k + 1;
            else
                failed_ = true;
        }
        inflated_more_.notify_one();
        if (!ok) return;
    }
    const bool sound = ends_here();
    const std::lock_guard lock(mutex_);
    sound_ = sound;
}

std::span<const std::uint8_t> RowPieces::next() {
    if (given_ >= pieces_) return {};
    const std::size_t k = given_;
    if (!thread_.joinable()) {
        if (failed_ || !inflate(place_of(k), bytes_of(k))) {
            failed_ = true;
            return {};
        }
    } else {
        std::unique_lock lock(mutex_);
        // The piece before is done with.
        freed_ = k;
        lock.unlock();
        freed_more_.notify_one();
        lock.lock();
        inflated_more_.wait(lock, [&] { return failed_ || inflated_ > k; });
        if (inflated_ <= k) return {};
    }
    ++given_;
    return {place_of(k), bytes_of(k)};
}

bool RowPieces::whole() {
    // Every piece given: the thread inflates no more and checks the end.
    if (given_ < pieces_) return false;
    if (!thread_.joinable()) return ends_here();
    thread_.join();
    return sound_;
}

}  // namespace picture
