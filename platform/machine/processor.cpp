#include "platform/machine/processor.h"

#include <algorithm>
#include <stdexcept>

namespace pc {

uint32_t CyclesPer486Cycle(ProcessorKind kind) {
  switch (kind) {
    case ProcessorKind::k8086: return 8;
    case ProcessorKind::k286: return 3;
    case ProcessorKind::k386: return 2;
    case ProcessorKind::k486: return 1;
  }
  return 1;
}

uint32_t DefaultClockKhz(ProcessorKind kind) {
  switch (kind) {
    case ProcessorKind::k8086: return 4'770;
    case ProcessorKind::k286: return 12'000;
    case ProcessorKind::k386: return 33'000;
    case ProcessorKind::k486: return 66'000;
  }
  return 66'000;
}

uint8_t ProcessorClassCode(ProcessorKind kind) {
  switch (kind) {
    case ProcessorKind::k8086: return 0;
    case ProcessorKind::k286: return 1;
    case ProcessorKind::k386:
    case ProcessorKind::k486: return 2;
  }
  return 2;
}

void ComputeDebt::SetProcessor(const Processor& processor) {
  if (processor.clock_khz == 0) throw std::invalid_argument("processor clock rate 0");
  processor_ = processor;
}

// One cycle at f kHz lasts 10^6 / f ns: the product is exact in 128 bits,
// and the remainder of the division is the fraction carried. The small
// charges of port accesses and calls fit in 64 bits, whose division is
// much the cheaper.
void ComputeDebt::Charge(uint64_t cycles486) {
  // Far beyond any run; keeps the sum of machine times from overflowing.
  constexpr Nanos kMaxOwed = INT64_MAX / 4;
  constexpr uint64_t kSmallCharge = uint64_t{1} << 32;
  const uint64_t khz = processor_.clock_khz;
  const uint64_t scale = uint64_t{CyclesPer486Cycle(processor_.kind)} * 1'000'000;
  auto add = [&](auto units) {
    using Wide = decltype(units);
    fraction_ = uint64_t(units % khz);
    nanos_ = Nanos(std::min<Wide>(units / khz + Wide(nanos_), Wide(kMaxOwed)));
  };
  if (cycles486 < kSmallCharge) {
    add(cycles486 * scale + fraction_);
  } else {
    add((unsigned __int128)cycles486 * scale + fraction_);
  }
}

Nanos ComputeDebt::Take() {
  Nanos taken = nanos_;
  nanos_ = 0;
  return taken;
}

}  // namespace pc
