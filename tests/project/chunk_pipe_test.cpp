/*
 * Tests a bounded pipe of fixed-size chunks between a producer thread and a consumer. The producer
 * asks Room for free space, fills some of it, reports the count with Wrote and finishes with
 * Close. The consumer takes filled chunks from Next until it gets an empty one. Stop from the
 * consumer side makes a producer waiting in Room throw PipeStopped.
 */
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "project/chunk_pipe.hpp"

namespace tesselink {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes `data` into the pipe in pieces of random size, as the decoder does, then closes it.
void Produce(ChunkPipe& pipe, const Bytes& data, unsigned seed) {
  std::mt19937 random(seed);
  std::size_t at = 0;
  while (at < data.size()) {
    const std::span<std::uint8_t> room = pipe.Room();
    ASSERT_FALSE(room.empty());
    // Each piece is 1 to 11 bytes and never more than the room or the data left, so a chunk fills
    // over several writes.
    const std::size_t n = std::min({room.size(), data.size() - at, 1 + random() % 11});
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
    pipe.Wrote(n);
    at += n;
  }
  pipe.Close();
}

TEST(ChunkPipe, DeliversEveryByteInOrderAcrossThreads) {
  // One 7-byte chunk makes the producer wait for the consumer on every chunk, while 64 KiB chunks
  // are larger than the whole 20011 bytes.
  for (const auto& [chunkSize, chunkCount] :
       {std::pair<std::size_t, std::size_t>{7, 1}, {7, 3}, {64, 4}, {1 << 16, 2}}) {
    Bytes data(20011);
    std::mt19937 random(static_cast<unsigned>(chunkSize));
    for (auto& byte : data) byte = static_cast<std::uint8_t>(random());
    ChunkPipe pipe(chunkSize, chunkCount);
    std::thread producer([&] { Produce(pipe, data, 5); });
    Bytes received;
    for (auto chunk = pipe.Next(); !chunk.empty(); chunk = pipe.Next()) {
      EXPECT_LE(chunk.size(), chunkSize);
      received.insert(received.end(), chunk.begin(), chunk.end());
    }
    producer.join();
    EXPECT_EQ(received, data) << chunkSize << " x " << chunkCount;
  }
}

TEST(ChunkPipe, ClosingAnEmptyPipeEndsTheConsumer) {
  ChunkPipe pipe(16, 2);
  pipe.Close();
  EXPECT_TRUE(pipe.Next().empty());
}

TEST(ChunkPipe, StoppedConsumerReleasesAWaitingProducer) {
  ChunkPipe pipe(8, 2);
  std::atomic<bool> stopped{false};
  std::thread producer([&] {
    try {
      for (;;) {
        const auto room = pipe.Room();
        // Claims the whole room every time, so the producer runs until it has to wait for a free
        // chunk.
        pipe.Wrote(room.size());
      }
    } catch (const PipeStopped&) {
      stopped = true;
    }
  });
  EXPECT_EQ(pipe.Next().size(), 8u);
  pipe.Stop();
  producer.join();  // would hang if the producer kept waiting for a free chunk
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace tesselink
