#include "platform/bios/keyboard_controller.h"

#include <algorithm>

namespace pc {
namespace {

constexpr uint8_t kAcknowledgeBit = 0x80;
constexpr uint8_t kOutputBufferFull = 0x01;
// Port 64h always reports the system flag and an uninhibited keyboard.
constexpr uint8_t kStatusIdle = 0x14;

}  // namespace

KeyboardController::KeyboardController(Machine& machine, Pit& pit)
    : machine_(machine), pit_(pit) {
  machine_.AttachPorts(0x60, 0x60, this);
  machine_.AttachPorts(0x61, 0x61, this);
  machine_.AttachPorts(0x64, 0x64, this);
  machine_.AttachTimed(this);
}

KeyboardController::~KeyboardController() { machine_.DetachTimed(this); }

void KeyboardController::Press(ScanKey key) { Post(Action::kPress, key); }
void KeyboardController::Release(ScanKey key) { Post(Action::kRelease, key); }
void KeyboardController::ReleaseAll() { Post(Action::kReleaseAll, ScanKey::Escape); }

void KeyboardController::Post(Action action, ScanKey key) {
  {
    std::lock_guard lock(mutex_);
    inbox_.push_back({machine_.Now(), action, key});
    NoteInboxFront();
  }
  machine_.clock().Wake();
}

std::optional<KeyboardController::HostEvent> KeyboardController::TakeHostEvent(
    Nanos now) {
  if (inbox_front_time_.load(std::memory_order_acquire) > now) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (inbox_.empty() || inbox_.front().time > now) return std::nullopt;
  HostEvent event = inbox_.front();
  inbox_.pop_front();
  NoteInboxFront();
  return event;
}

// Called with the lock held, whenever the inbox's front changes.
void KeyboardController::NoteInboxFront() {
  inbox_front_time_.store(inbox_.empty() ? kNever : inbox_.front().time,
                          std::memory_order_release);
}

Nanos KeyboardController::NextEvent(Nanos now) {
  Nanos front = inbox_front_time_.load(std::memory_order_acquire);
  if (front != kNever) return std::max(now, front);
  return repeating_ ? next_repeat_ : kNever;
}

// Host events and the keyboard's own repeats enter in machine-time order.
void KeyboardController::Advance(Nanos now) {
  for (;;) {
    std::optional<HostEvent> event = TakeHostEvent(now);
    while (repeating_ && next_repeat_ <= now &&
           (!event || next_repeat_ <= event->time)) {
      QueueBytes(*repeating_, false);
      next_repeat_ += kTypematicPeriod;
      // A key held while nobody reads the keyboard fills its buffer; the
      // repeats that no longer fit are skipped, not queued up.
      if (pending_bytes_.size() >= kKeyboardBufferBytes && next_repeat_ <= now) {
        next_repeat_ += (now - next_repeat_) / kTypematicPeriod * kTypematicPeriod +
                        kTypematicPeriod;
      }
    }
    if (!event) break;
    ApplyEvent(*event);
  }
  LoadNextByte();
}

void KeyboardController::ApplyEvent(const HostEvent& event) {
  switch (event.action) {
    case Action::kPress:
      PressKey(event.key, event.time);
      break;
    case Action::kRelease:
      ReleaseKey(event.key);
      break;
    case Action::kReleaseAll:
      while (!held_.empty()) ReleaseKey(held_.back());
      break;
  }
}

// A press of a key already down is a host auto-repeat: the keyboard makes
// its own repeats, so it is dropped.
void KeyboardController::PressKey(ScanKey key, Nanos time) {
  if (std::ranges::find(held_, key) != held_.end()) return;
  held_.push_back(key);
  QueueBytes(key, false);
  repeating_ = key;
  next_repeat_ = time + kTypematicDelay;
}

// Releasing a key other than the repeating one leaves the repeat going, as
// on the PC keyboard.
void KeyboardController::ReleaseKey(ScanKey key) {
  auto it = std::ranges::find(held_, key);
  if (it == held_.end()) return;
  held_.erase(it);
  QueueBytes(key, true);
  if (repeating_ == key) {
    repeating_.reset();
    next_repeat_ = kNever;
  }
}

void KeyboardController::QueueBytes(ScanKey key, bool released) {
  std::vector<uint8_t> bytes = ScanBytes(key, released);
  if (pending_bytes_.size() + bytes.size() > kKeyboardBufferBytes) return;
  pending_bytes_.insert(pending_bytes_.end(), bytes.begin(), bytes.end());
}

// The next byte goes out only once the previous one was acknowledged.
void KeyboardController::LoadNextByte() {
  if (awaiting_ack_ || pending_bytes_.empty()) return;
  output_ = pending_bytes_.front();
  pending_bytes_.pop_front();
  output_full_ = true;
  awaiting_ack_ = true;
  machine_.RaiseIrq(1);
}

uint8_t KeyboardController::In(uint16_t port) {
  switch (port) {
    case 0x60:
      output_full_ = false;
      return output_;
    case 0x61:
      return system_control_;
    default:
      return kStatusIdle | (output_full_ ? kOutputBufferFull : 0);
  }
}

void KeyboardController::Out(uint16_t port, uint8_t value) {
  if (port == 0x61) WriteSystemControl(value);
}

// The end of a pulse on bit 7 acknowledges the byte just read.
void KeyboardController::WriteSystemControl(uint8_t value) {
  bool pulse_ended = (system_control_ & kAcknowledgeBit) && !(value & kAcknowledgeBit);
  system_control_ = value;
  pit_.SetSpeakerGate(value);
  if (pulse_ended) {
    awaiting_ack_ = false;
    output_full_ = false;
    LoadNextByte();
  }
}

}  // namespace pc
