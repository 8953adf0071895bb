/*
 * Builds the byte messages sent to a unit and reads its answers back into typed values, and
 * renders some of them as display text. Every request is address, function code, then payload,
 * with no checksum byte. Each parser expects a message that still ends with its LRC byte, and
 * checks the code at byte 1 before reading anything. Requests that lead with a channel, block or
 * switch byte go through WithIndex, and the rest go through BuildRequest. A parser returns nullopt
 * rather than a partial value when the code or length is wrong.
 */
#include "qv8t/protocol/commands.h"

#include <algorithm>

namespace qv8t::protocol {

namespace {

// Payload offsets below are counted from here: byte 0 is the address and byte 1 is the function
// code.
constexpr std::size_t kHeader = 2;  // address, code
// Address and code, three date bytes, one version byte, the id, and the trailing LRC.
constexpr std::size_t kUnitInfoLength = kHeader + 3 + 1 + kUnitIdLength + 1;

// The message carries `code` and at least the bytes a parser reads (payload + LRC).
bool Carries(ByteView message, std::uint8_t code, std::size_t payloadRead) {
    // Example: a one-byte status answer needs at least 2 + 1 + 1 = 4 bytes. The size test runs
    // first, so byte 1 is never read from a message that is too short.
    return message.size() >= kHeader + payloadRead + 1 && message[1] == code;
}

ByteView Payload(ByteView message, std::size_t from, std::size_t count) {
    // `from` counts within the payload, so a `from` of 0 is message byte 2.
    return message.subspan(kHeader + from, count);
}

std::string TwoDigits(unsigned value) {
    // Only single digits are padded: 7 gives "07", 12 gives "12", and 123 stays three digits.
    return (value < 10 ? "0" : "") + std::to_string(value);
}

std::optional<std::uint8_t> FirstPayloadByte(ByteView message, std::uint8_t code) {
    // Shared by the answers whose whole result is the first payload byte. Returns nullopt when the
    // code differs or fewer than 4 bytes arrived.
    if (!Carries(message, code, 1)) return std::nullopt;
    return message[kHeader];
}

// Maps a switch flag to the all-channels or no-channels mask, the same two masks StatusMaskText
// recognises.
std::uint8_t AllOrNone(bool on) { return on ? kMaskAll : kMaskNone; }

}  // namespace

// ---- Requests ----

Bytes BuildRequest(std::uint8_t address, std::uint8_t code, ByteView payload) {
    Bytes out{address, code};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

namespace {
// [address, code, first, rest...]: the requests that lead with a channel, block or switch byte.
Bytes WithIndex(std::uint8_t address, std::uint8_t code, std::uint8_t first, ByteView rest = {}) {
    // The one-byte view points at the by-value parameter, which outlives the BuildRequest call
    // that copies it.
    Bytes out = BuildRequest(address, code, ByteView(&first, 1));
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}
}  // namespace

Bytes BuildStatusRequest(std::uint8_t address) { return BuildRequest(address, kCodeStatus); }
Bytes BuildStartStopRequest(std::uint8_t address, bool measureAll) {
    // Start/stop and active mode send a mask byte: all channels when the flag is set, none
    // otherwise.
    return WithIndex(address, kCodeStartStop, AllOrNone(measureAll));
}
Bytes BuildWriteSensorConstantsRequest(std::uint8_t address, std::uint8_t channelIndex,
                                       const SensorConstantsBlock& block) {
    return WithIndex(address, kCodeWriteSensorConstants, channelIndex, block);
}
Bytes BuildReadSensorConstantsRequest(std::uint8_t address, std::uint8_t channelIndex) {
    return WithIndex(address, kCodeReadSensorConstants, channelIndex);
}
Bytes BuildSensorConstantsSignatureRequest(std::uint8_t address, std::uint8_t channelIndex) {
    return WithIndex(address, kCodeSensorConstantsSignature, channelIndex);
}
std::optional<Bytes> BuildWriteCalibrationBlockRequest(std::uint8_t address, std::uint8_t channelNumber,
                                                       std::uint8_t blockNumber, const CalibrationTable& table) {
    // Calibration blocks are numbered from 1, so 0, or anything past kCalibrationBlockCount, is
    // refused before the table is encoded.
    if (blockNumber < 1 || blockNumber > kCalibrationBlockCount) return std::nullopt;
    // The whole table is encoded on every call, even though only one block's slice is sent.
    const CalibrationImage image = EncodeCalibrationTable(table);
    const std::uint8_t head[] = {channelNumber, blockNumber};
    Bytes out = BuildRequest(address, kCodeWriteCalibrationBlock, head);
    // Block n starts at (n - 1) * kCalibrationBlockSize, so block 1 starts at 0 and block 2 starts
    // at kCalibrationBlockSize.
    const ByteView points = ByteView(image).subspan((blockNumber - 1) * kCalibrationBlockSize,
                                                    kCalibrationBlockSize);
    out.insert(out.end(), points.begin(), points.end());
    return out;
}
Bytes BuildReadCalibrationBlockRequest(std::uint8_t address, std::uint8_t channelNumber,
                                       std::uint8_t blockNumber) {
    const std::uint8_t payload[] = {channelNumber, blockNumber};
    return BuildRequest(address, kCodeReadCalibrationBlock, payload);
}
Bytes BuildCalibrationSignatureRequest(std::uint8_t address, std::uint8_t channelNumber) {
    return WithIndex(address, kCodeCalibrationSignature, channelNumber);
}
Bytes BuildWriteCommonSettingsRequest(std::uint8_t address, const CommonSettings& settings) {
    return BuildRequest(address, kCodeWriteCommonSettings, EncodeCommonSettings(settings));
}
Bytes BuildReadCommonSettingsRequest(std::uint8_t address) {
    return BuildRequest(address, kCodeReadCommonSettings);
}
Bytes BuildCommonSettingsSignatureRequest(std::uint8_t address) {
    return BuildRequest(address, kCodeCommonSettingsSignature);
}
Bytes BuildWriteRelaySettingsRequest(std::uint8_t address, const RelayBlock& block) {
    return BuildRequest(address, kCodeWriteRelaySettings, block);
}
Bytes BuildReadRelaySettingsRequest(std::uint8_t address) {
    return BuildRequest(address, kCodeReadRelaySettings);
}
Bytes BuildRelaySettingsSignatureRequest(std::uint8_t address) {
    return BuildRequest(address, kCodeRelaySettingsSignature);
}
Bytes BuildResetRequest(std::uint8_t address) { return BuildRequest(address, kCodeReset); }
Bytes BuildActiveModeRequest(std::uint8_t address, bool on) {
    return WithIndex(address, kCodeActiveMode, AllOrNone(on));
}
Bytes BuildSetClockRequest(std::uint8_t address, const ClockBlock& clock) {
    const auto six = clock.ToBytes();
    // The six clock bytes, in ToBytes order (second first, year last), are followed by two zero
    // bytes, giving an eight-byte payload.
    const std::uint8_t payload[] = {six[0], six[1], six[2], six[3], six[4], six[5], 0, 0};
    return BuildRequest(address, kCodeSetClock, payload);
}
Bytes BuildReadClockRequest(std::uint8_t address) { return BuildRequest(address, kCodeReadClock); }
Bytes BuildUnitInfoRequest(std::uint8_t address) { return BuildRequest(address, kCodeUnitInfo); }
Bytes BuildChangeAddressRequest(std::uint8_t address, std::uint8_t newAddress) {
    return WithIndex(address, kCodeChangeAddress, newAddress);
}
std::optional<Bytes> BuildWriteImageBlockRequest(std::uint8_t address, std::uint8_t blockNumber,
                                                 const SettingsImage& image) {
    // Image blocks, unlike calibration blocks, are numbered from 0. kLastImageBlock itself is
    // therefore accepted, and block n starts at n * kImageBlockSize.
    if (blockNumber > kLastImageBlock) return std::nullopt;
    return WithIndex(address, kCodeWriteImageBlock, blockNumber,
                     ByteView(image).subspan(blockNumber * kImageBlockSize, kImageBlockSize));
}
Bytes BuildReadImageBlockRequest(std::uint8_t address, std::uint8_t blockNumber) {
    return WithIndex(address, kCodeReadImageBlock, blockNumber);
}
Bytes BuildImageSignatureRequest(std::uint8_t address) {
    return BuildRequest(address, kCodeImageSignature);
}
Bytes BuildClientCommandRequest(std::uint8_t address, std::uint8_t channelIndex, std::uint8_t value) {
    const std::uint8_t payload[] = {channelIndex, value};
    return BuildRequest(address, kCodeClientCommand, payload);
}

// ---- Answers ----

std::optional<std::uint8_t> ParseStatusAnswer(ByteView message) {
    return FirstPayloadByte(message, kCodeStatus);
}

std::optional<std::uint8_t> ParseStartStopAnswer(ByteView message) {
    return FirstPayloadByte(message, kCodeStartStop);
}

std::optional<SensorConstantsAnswer> ParseSensorConstantsAnswer(ByteView message) {
    // This answer must have exactly the expected length, not just a minimum.
    if (message.size() != kReadSensorConstantsAnswerLength || message[1] != kCodeReadSensorConstants) {
        return std::nullopt;
    }
    SensorConstantsAnswer answer;
    answer.channelIndex = message[kHeader];
    const ByteView block = Payload(message, 1, kSensorConstantsLength);
    std::copy(block.begin(), block.end(), answer.block.begin());
    return answer;
}

std::optional<ChannelSignatureAnswer> ParseChannelSignatureAnswer(ByteView message, std::uint8_t code) {
    // Only the two per-channel signature codes are accepted. The settings and image signatures
    // carry no channel byte and go through ParseSignatureAnswer.
    if (code != kCodeSensorConstantsSignature && code != kCodeCalibrationSignature) return std::nullopt;
    if (!Carries(message, code, 3)) return std::nullopt;
    // The channel index is at byte 2, and the 16-bit signature is read from bytes 3 and 4.
    return ChannelSignatureAnswer{message[kHeader], ReadU16(message, kHeader + 1)};
}

std::optional<CalibrationBlockAnswer> ParseCalibrationBlockAnswer(ByteView message) {
    // Only the channel and block bytes are required, so the point data may be shorter than a full
    // block.
    if (!Carries(message, kCodeReadCalibrationBlock, 2)) return std::nullopt;
    CalibrationBlockAnswer answer;
    answer.channelNumber = message[kHeader];
    answer.blockNumber = message[kHeader + 1];
    // Carries guarantees at least 5 bytes, so the subtraction cannot wrap. The point bytes are
    // whatever lies between the block number and the LRC, capped at one block. Example: a 10-byte
    // answer yields 10 - 2 - 2 - 1 = 5 point bytes.
    const std::size_t pointBytes = std::min(message.size() - kHeader - 2 - 1, kCalibrationBlockSize);
    answer.points = DecodeCalibrationPoints(Payload(message, 2, pointBytes));
    return answer;
}

std::optional<CommonSettings> ParseCommonSettingsAnswer(ByteView message) {
    // Only one payload byte is required, and only that byte is decoded.
    if (!Carries(message, kCodeReadCommonSettings, 1)) return std::nullopt;
    return DecodeCommonSettings(Payload(message, 0, 1));
}

std::optional<std::uint16_t> ParseSignatureAnswer(ByteView message, std::uint8_t code) {
    // The three codes whose answer is a bare 16-bit signature right after the header.
    if (code != kCodeCommonSettingsSignature && code != kCodeRelaySettingsSignature &&
        code != kCodeImageSignature) {
        return std::nullopt;
    }
    if (!Carries(message, code, 2)) return std::nullopt;
    return ReadU16(message, kHeader);
}

std::optional<RelayBlock> ParseRelaySettingsAnswer(ByteView message) {
    if (!Carries(message, kCodeReadRelaySettings, kRelayBlockLength)) return std::nullopt;
    RelayBlock block;
    const ByteView bytes = Payload(message, 0, kRelayBlockLength);
    std::copy(bytes.begin(), bytes.end(), block.begin());
    return block;
}

std::optional<ClockBlock> ParseClockAnswer(ByteView message) {
    if (!Carries(message, kCodeReadClock, 6)) return std::nullopt;
    // Six bytes from byte 2, in the order ClockBlock::FromBytes reads them (second first).
    return ClockBlock::FromBytes(message.data() + kHeader);
}

std::optional<UnitInfo> ParseUnitInfoAnswer(ByteView message) {
    // Bytes past kUnitInfoLength are tolerated. The offsets below are fixed: bytes 2..4 hold the
    // date, byte 5 the version, and byte 6 onward the id.
    if (message.size() < kUnitInfoLength || message[1] != kCodeUnitInfo) return std::nullopt;
    UnitInfo info;
    info.firmwareDate = {message[2], message[3], message[4]};
    info.version = message[5];
    const ByteView id = message.subspan(6, kUnitIdLength);
    info.id.assign(id.begin(), id.end());
    return info;
}

std::optional<std::uint8_t> ParseImageBlockWrittenAnswer(ByteView message) {
    return FirstPayloadByte(message, kCodeWriteImageBlock);
}

std::optional<ImageBlockAnswer> ParseImageBlockAnswer(ByteView message) {
    // A block number byte plus a full image block is required, so a short block is rejected rather
    // than zero-padded.
    if (!Carries(message, kCodeReadImageBlock, 1 + kImageBlockSize)) return std::nullopt;
    ImageBlockAnswer answer;
    answer.blockNumber = message[kHeader];
    const ByteView bytes = Payload(message, 1, kImageBlockSize);
    std::copy(bytes.begin(), bytes.end(), answer.bytes.begin());
    return answer;
}

std::optional<std::uint8_t> ParseRejectionAnswer(ByteView message) {
    // A rejection answer carries kCodeRejected at byte 1 instead of the requested code, and its
    // first payload byte is returned as is.
    return FirstPayloadByte(message, kCodeRejected);
}

// ---- Texts ----

std::string StatusMaskText(std::uint8_t mask) {
    // Exactly none and exactly all get fixed texts. Any other mask lists its set bits as 1-based
    // channel numbers, each followed by a space: mask 0x05 lists 1 and 3. Bits at or above
    // kUnitChannelCount are not listed.
    if (mask == kMaskNone) return "ЖТР не опрашивает измерительные каналы";
    if (mask == kMaskAll) return "В ЖТР разрешен опрос всех измерительных каналов";
    std::string text = "В ЖТР разрешен опрос измерительного канала ";
    for (unsigned i = 0; i < kUnitChannelCount; ++i) {
        if (mask & (1u << i)) text += std::to_string(i + 1) + " ";
    }
    return text;
}

std::string UnitInfoText(const UnitInfo& info) {
    std::string id;
    // Bytes outside printable ASCII become '?', so the text holds no control characters.
    for (char c : info.id) id += (c >= 0x20 && c < 0x7F) ? c : '?';
    std::string file;
    for (std::size_t i = 0; i < id.size(); ++i) {
        // For the id "AAA.BBB.CCC.DDD.EE" the file name is "AAABBBCCCDDDEE". Whatever sits at
        // those indices is dropped, separator or not.
        if (i != 3 && i != 7 && i != 11 && i != 15) file += id[i];  // the group separators
    }
    const auto& d = info.firmwareDate;
    // The three date bytes are printed in the order they arrived, two digits each, joined by dots.
    return "Дата прошивки: " + TwoDigits(d[0]) + "." + TwoDigits(d[1]) + "." + TwoDigits(d[2]) +
           "  | Версия ПО: " + std::to_string(info.version) + "  | ID прошивки: " + id +
           "  | Файл прошивки: " + file + ".a90";
}

std::string UnitClockText(const ClockBlock& clock) {
    // The year byte is offset by 2000 and printed unpadded, while every other field is printed as
    // two digits.
    return TwoDigits(clock.day) + "." + TwoDigits(clock.month) + "." + std::to_string(2000 + clock.year) +
           "  " + TwoDigits(clock.hour) + ":" + TwoDigits(clock.minute) + ":" + TwoDigits(clock.second);
}

}  // namespace qv8t::protocol
