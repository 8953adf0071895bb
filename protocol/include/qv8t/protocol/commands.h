// The unit command set: message codes, every request built from typed arguments, and the answers
// the configurator reads parsed into typed values.
//
// Requests come back as address + code + payload without the LRC; EncodeFrame adds it. A builder
// whose arguments name no message (a block number out of range) returns nothing, never an empty
// message. Parsers take
// the whole decoded message (LRC included, already checked by the frame layer) and return nullopt
// when the code is not theirs or the message is too short for what they read. Longer messages are
// accepted (only the bytes a parser reads matter) except for code 54, which must be exactly 29.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv8t/protocol/frame.h"
#include "qv8t/protocol/measurement.h"
#include "qv8t/protocol/settingsimage.h"

namespace qv8t::protocol {

// ---- Codes ----------------------------------------------------------------------------------

inline constexpr std::uint8_t kCodeStatus = 50;                      // "#50 Запрос состояния БО"
inline constexpr std::uint8_t kCodeStartStop = 51;                   // "#51 Начать/Прекратить измерения"
// kCodeMeasurement = 52 lives in measurement.h.
inline constexpr std::uint8_t kCodeWriteSensorConstants = 53;
inline constexpr std::uint8_t kCodeReadSensorConstants = 54;
inline constexpr std::uint8_t kCodeSensorConstantsSignature = 55;
inline constexpr std::uint8_t kCodeWriteCalibrationBlock = 59;
inline constexpr std::uint8_t kCodeReadCalibrationBlock = 60;
inline constexpr std::uint8_t kCodeCalibrationSignature = 61;
inline constexpr std::uint8_t kCodeWriteCommonSettings = 65;
inline constexpr std::uint8_t kCodeReadCommonSettings = 66;
inline constexpr std::uint8_t kCodeCommonSettingsSignature = 67;
inline constexpr std::uint8_t kCodeWriteRelaySettings = 68;
inline constexpr std::uint8_t kCodeReadRelaySettings = 69;
inline constexpr std::uint8_t kCodeRelaySettingsSignature = 70;
inline constexpr std::uint8_t kCodeReset = 72;                       // "#72 Сброс контроллера"
inline constexpr std::uint8_t kCodeActiveMode = 76;                  // "#76 Вкл/Выкл активный режим"
inline constexpr std::uint8_t kCodeSetClock = 77;
inline constexpr std::uint8_t kCodeReadClock = 78;
inline constexpr std::uint8_t kCodeUnitInfo = 81;                    // "#81 Информация о БО"
inline constexpr std::uint8_t kCodeChangeAddress = 82;
inline constexpr std::uint8_t kCodeWriteImageBlock = 86;
inline constexpr std::uint8_t kCodeReadImageBlock = 87;
inline constexpr std::uint8_t kCodeImageSignature = 88;
inline constexpr std::uint8_t kCodeClientCommand = 99;               // passed on by the server
inline constexpr std::uint8_t kCodeRejected = kCodeWriteSensorConstants + 128;  // 181
inline constexpr std::uint8_t kRejectUnsupportedFormat = 0x20;

inline constexpr std::uint8_t kMaskNone = 0;
inline constexpr std::uint8_t kMaskAll = 255;
inline constexpr std::size_t kReadSensorConstantsAnswerLength = 29;
inline constexpr std::size_t kUnitIdLength = 19;
// The configurator learns unit addresses from the line only above this value.
inline constexpr std::uint8_t kHighestNonUnitAddress = 99;

// ---- Requests -------------------------------------------------------------------------------

// [address, code, payload...]: the generic form the typed builders below use.
Bytes BuildRequest(std::uint8_t address, std::uint8_t code, ByteView payload = {});

Bytes BuildStatusRequest(std::uint8_t address);                            // 50
Bytes BuildStartStopRequest(std::uint8_t address, bool measureAll);        // 51: 255 / 0
// 52: BuildPollRequest in measurement.h.
Bytes BuildWriteSensorConstantsRequest(std::uint8_t address, std::uint8_t channelIndex,
                                       const SensorConstantsBlock& block);  // 53
Bytes BuildReadSensorConstantsRequest(std::uint8_t address, std::uint8_t channelIndex);       // 54
Bytes BuildSensorConstantsSignatureRequest(std::uint8_t address, std::uint8_t channelIndex);  // 55
// 59: block k = 1..11 carries points (k-1)*32+1 .. k*32 of the encoded table (marker in point 1).
// Nothing for a block number outside 1..11.
std::optional<Bytes> BuildWriteCalibrationBlockRequest(std::uint8_t address, std::uint8_t channelNumber,
                                        std::uint8_t blockNumber, const CalibrationTable& table);
Bytes BuildReadCalibrationBlockRequest(std::uint8_t address, std::uint8_t channelNumber,
                                       std::uint8_t blockNumber);                        // 60
Bytes BuildCalibrationSignatureRequest(std::uint8_t address, std::uint8_t channelNumber);  // 61
Bytes BuildWriteCommonSettingsRequest(std::uint8_t address, const CommonSettings& settings);  // 65
Bytes BuildReadCommonSettingsRequest(std::uint8_t address);                                 // 66
Bytes BuildCommonSettingsSignatureRequest(std::uint8_t address);                            // 67
Bytes BuildWriteRelaySettingsRequest(std::uint8_t address, const RelayBlock& block);        // 68
Bytes BuildReadRelaySettingsRequest(std::uint8_t address);                                  // 69
Bytes BuildRelaySettingsSignatureRequest(std::uint8_t address);                             // 70
Bytes BuildResetRequest(std::uint8_t address);                                              // 72
Bytes BuildActiveModeRequest(std::uint8_t address, bool on);                                // 76
Bytes BuildSetClockRequest(std::uint8_t address, const ClockBlock& clock);  // 77: clock + 0, 0
Bytes BuildReadClockRequest(std::uint8_t address);                                          // 78
Bytes BuildUnitInfoRequest(std::uint8_t address);                                           // 81
Bytes BuildChangeAddressRequest(std::uint8_t address, std::uint8_t newAddress);             // 82
// 86: block n = 0..97 of `image`; nothing for n outside 0..97.
std::optional<Bytes> BuildWriteImageBlockRequest(std::uint8_t address, std::uint8_t blockNumber,
                                  const SettingsImage& image);
Bytes BuildReadImageBlockRequest(std::uint8_t address, std::uint8_t blockNumber);  // 87
Bytes BuildImageSignatureRequest(std::uint8_t address);                            // 88
Bytes BuildClientCommandRequest(std::uint8_t address, std::uint8_t channelIndex,
                                std::uint8_t value);                               // 99

// ---- Answers --------------------------------------------------------------------------------

struct SensorConstantsAnswer {  // 54
    std::uint8_t channelIndex = 0;
    SensorConstantsBlock block{};
};
struct ChannelSignatureAnswer {  // 55 (channel index), 61 (channel number)
    std::uint8_t channel = 0;
    std::uint16_t signature = 0;
};
struct CalibrationBlockAnswer {  // 60
    std::uint8_t channelNumber = 0;
    std::uint8_t blockNumber = 0;
    std::vector<CalibrationPoint> points;  // as sent: up to 32, whole points only
};
struct ImageBlockAnswer {  // 87
    std::uint8_t blockNumber = 0;
    ImageBlock bytes{};
};
struct UnitInfo {  // 81
    std::array<std::uint8_t, 3> firmwareDate{};
    std::uint8_t version = 0;
    std::string id;  // the 19 identifier bytes as sent
};

std::optional<std::uint8_t> ParseStatusAnswer(ByteView message);     // 50: poll mask
std::optional<std::uint8_t> ParseStartStopAnswer(ByteView message);  // 51: mask now in force
std::optional<SensorConstantsAnswer> ParseSensorConstantsAnswer(ByteView message);  // 54, n == 29
// 55 or 61, chosen by `code`.
std::optional<ChannelSignatureAnswer> ParseChannelSignatureAnswer(ByteView message, std::uint8_t code);
std::optional<CalibrationBlockAnswer> ParseCalibrationBlockAnswer(ByteView message);  // 60
std::optional<CommonSettings> ParseCommonSettingsAnswer(ByteView message);            // 66
// 67, 70 or 88, chosen by `code`: the 16-bit signature.
std::optional<std::uint16_t> ParseSignatureAnswer(ByteView message, std::uint8_t code);
std::optional<RelayBlock> ParseRelaySettingsAnswer(ByteView message);  // 69
std::optional<ClockBlock> ParseClockAnswer(ByteView message);          // 78
std::optional<UnitInfo> ParseUnitInfoAnswer(ByteView message);         // 81
std::optional<std::uint8_t> ParseImageBlockWrittenAnswer(ByteView message);  // 86: block stored
std::optional<ImageBlockAnswer> ParseImageBlockAnswer(ByteView message);     // 87
// 181: the first payload byte (kRejectUnsupportedFormat is the one the configurator reports).
std::optional<std::uint8_t> ParseRejectionAnswer(ByteView message);

// ---- Texts shown to the user (UTF-8) ---------------------------------------------------------

// Answer 50: "ЖТР не опрашивает измерительные каналы" (0), "В ЖТР разрешен опрос всех измерительных
// каналов" (255), else "В ЖТР разрешен опрос измерительного канала " + "n " per set bit, lowest first.
std::string StatusMaskText(std::uint8_t mask);
// Answer 81: "Дата прошивки: dd.dd.dd  | Версия ПО: v  | ID прошивки: <id>  | Файл прошивки: <id
// without its 4th, 8th, 12th and 16th characters>.a90". Identifier bytes outside printable ASCII
// are shown as '?'.
std::string UnitInfoText(const UnitInfo& info);
// Answer 78: "dd.mm.yyyy  hh:mm:ss" (year byte + 2000).
std::string UnitClockText(const ClockBlock& clock);

}  // namespace qv8t::protocol
