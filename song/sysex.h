// System exclusive block chains.
//
// The bytes of a system exclusive message (between its 0xF0 and 0xF7,
// neither included) live in a singly linked chain of 516-byte blocks: 512
// data bytes, a 16-bit count of used bytes, a 16-bit reference to the next
// block (0 ends the chain). A chain belongs to exactly one 0xF0 event, which
// holds the reference of the chain's first block in data1 (low byte) and
// data2 (high byte). References are 1..65535 and stay valid, and unique,
// until the chain is freed; 0 means "no chain".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "song/le.h"
#include "song/seq.h"

namespace orv {

inline constexpr std::size_t SYSEX_BLOCK_DATA = 512;
// Every chain together: as many blocks as there are references.
inline constexpr std::size_t SYSEX_MAX_BLOCKS = 65535;

struct SYSEX_BLOCK {
  std::uint8_t data[SYSEX_BLOCK_DATA];
  le_u16 count;
  le_u16 next;
};
static_assert(sizeof(SYSEX_BLOCK) == 516 && alignof(SYSEX_BLOCK) == 1);

// Makes a chain holding `bytes`; an empty message gets one empty block.
// Returns 0 when the blocks cannot be had.
std::uint16_t sysex_create(std::span<const std::uint8_t> bytes);
// Copies a chain block by block, counts included. 0 when it cannot be made
// (or `ref` is 0).
std::uint16_t sysex_duplicate(std::uint16_t ref);
// Frees every block of the chain; 0 is ignored.
void sysex_free(std::uint16_t ref);

// The block behind a reference, or nullptr for 0 or a freed reference.
const SYSEX_BLOCK* sysex_block(std::uint16_t ref);
SYSEX_BLOCK* sysex_block_mut(std::uint16_t ref);
// Total data bytes of the chain.
std::size_t sysex_length(std::uint16_t ref);
std::vector<std::uint8_t> sysex_bytes(std::uint16_t ref);
// Blocks in use by every chain, for leak checks, and blocks still to be had.
std::size_t sysex_blocks_in_use();
std::size_t sysex_blocks_free();

// Editing a chain in place. Byte `pos` of a message is byte pos % 512 of
// block pos / 512 (every block but the last is full), and a block's bytes
// past its count are kept, so a message that grows over them shows them
// again (0 in a fresh block).
//
// Copies the bytes from `pos` on into `out`, up to the message's end;
// returns how many there were.
std::size_t sysex_read(std::uint16_t ref, std::size_t pos, std::span<std::uint8_t> out);
// Writes byte `pos`. At or past the end of its block's bytes the message
// grows to end with it. False, and nothing changed, when block pos / 512
// does not exist.
bool sysex_set_byte(std::uint16_t ref, std::size_t pos, std::uint8_t value);
// Ends the message just before `pos`: that block keeps the bytes before it,
// the rest of the block is cleared to 0, the later blocks are freed. False,
// and nothing changed, when `pos` is not inside the message.
bool sysex_trim(std::uint16_t ref, std::size_t pos);
// Adds an empty block when the last block is full and `end` lies past it,
// so that bytes can be written there. False when no block could be had.
bool sysex_make_room(std::uint16_t ref, std::size_t end);

// A track's events as the song file and the undo file store them: the
// events, each 0xF0 event's reference written as 0 (it means nothing outside
// this program's memory), then for every 0xF0 event in order its payload, a
// u32 count and the bytes. `put` takes the pieces in order and returns false
// to stop, which makes the result false.
using PutBytes = std::function<bool(const void* bytes, std::size_t n)>;
bool write_track_image(std::span<const EVENT> events, const PutBytes& put);

}  // namespace orv
