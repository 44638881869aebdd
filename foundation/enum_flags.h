// Bit-set operators for enum class flags, so that a call site names its options
// (TSelectFontFlags::IntoCanvas | TSelectFontFlags::ForPrinter) instead of passing bools or numbers.
#pragma once
#include <type_traits>

// Specialise with `true` for an enum class whose enumerators are single bits.
template <class E>
inline constexpr bool IsFlagEnum = false;

template <class E>
  requires IsFlagEnum<E>
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

template <class E>
  requires IsFlagEnum<E>
constexpr bool HasFlag(E set, E flag) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(flag)) != 0;
}

template <class E>
  requires IsFlagEnum<E>
constexpr E& operator|=(E& set, E flag) {
  return set = set | flag;
}

// The set without the flag.
template <class E>
  requires IsFlagEnum<E>
constexpr E WithoutFlag(E set, E flag) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(set) & static_cast<U>(~static_cast<U>(flag)));
}
