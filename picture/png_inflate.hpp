// The image data of a PNG inflated by ISA-L into pieces of whole rows, in
// order: by a thread of its own, a few pieces ahead of the caller, or piece
// by piece as the caller asks. ISA-L takes a few damaged streams that zlib
// refuses (a set of distance codes that is no whole code); what it gives
// for them still agrees with the stream's checksum.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

struct inflate_state;

namespace picture {

// The image data chunks of a file, as (offset, length) of their data.
using DataChunks = std::vector<std::pair<std::size_t, std::uint32_t>>;

class RowPieces {
  public:
    // rows rows of stride bytes from the zlib stream of the chunks (which,
    // and the file, outlive this); a thread of its own when threaded.
    RowPieces(std::span<const std::uint8_t> file, const DataChunks& chunks, std::size_t stride,
              std::size_t rows, bool threaded);
    ~RowPieces();
    RowPieces(const RowPieces&) = delete;
    RowPieces& operator=(const RowPieces&) = delete;

    // The next piece, whole rows, valid until the next call; empty after
    // the last, or when the stream is damaged or ends too soon.
    std::span<const std::uint8_t> next();
    // After the last piece: whether the stream ended with the last row,
    // its checksum sound, and no byte of the data after it.
    bool whole();

  private:
    // Inflates exactly n bytes into out; false when the stream cannot.
    bool inflate(std::uint8_t* out, std::size_t n);
    // The stream's end after the last row.
    bool ends_here();
    // The thread: every piece in turn, each once its place is free.
    void inflate_all();
    std::size_t bytes_of(std::size_t k) const;
    std::uint8_t* place_of(std::size_t k) const;

    std::span<const std::uint8_t> file_;
    const DataChunks& chunks_;
    std::size_t next_chunk_ = 0;
    std::unique_ptr<inflate_state> state_;
    // Pieces of piece_bytes_ (the last may be shorter), piece k in place
    // k % places_.
    std::size_t total_ = 0, piece_bytes_ = 0, pieces_ = 0, places_ = 1;
    std::unique_ptr<std::uint8_t[]> ring_;
    // The piece last given to the caller, +1 (0: none yet).
    std::size_t given_ = 0;
    // Between the two threads: the pieces inflated, those the caller is
    // done with, and how the stream went.
    std::mutex mutex_;
    std::condition_variable inflated_more_, freed_more_;
    std::size_t inflated_ = 0, freed_ = 0;
    bool started_ = false, failed_ = false, stop_ = false, sound_ = false;
    std::thread thread_;
};

}  // namespace picture
