// The address texts typed into the add-device dialogs, checked and put into the
// one form the device list compares exactly.
//
//   if (const auto address = canonicalIpAddress(field.text())) device.Address = *address;
//   else ...message 5008, the field keeps the focus...
//   const auto network = paddedHexField(networkField.text(), kIpxNetworkDigits);   // "3A" -> "0000003A"
#pragma once

#include <QString>

#include <optional>

namespace vexmon {

// The longest dotted IPv4 text, "255.255.255.255".
inline constexpr int kIpAddressLength = 15;
inline constexpr int kIpxNetworkDigits = 8;
inline constexpr int kIpxNodeDigits = 12;

// Exactly four decimal numbers 0 to 255 separated by dots, nothing before, between
// or after them (no blank, no sign); leading zeros are dropped ("010.1.1.1" gives
// "10.1.1.1"). Empty when the text is not such an address.
std::optional<QString> canonicalIpAddress(const QString& text);

// At most `digits` hexadecimal digits, left-padded with "0" and in upper case.
// Empty when the text holds another character or is too long.
std::optional<QString> paddedHexField(const QString& text, int digits);

// The device list's IPX address: network number, a hyphen, node address.
QString ipxDeviceAddress(const QString& network, const QString& node);

}  // namespace vexmon
