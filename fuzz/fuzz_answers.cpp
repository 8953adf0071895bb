// Every answer parser of the unit command set, and the texts made from what they return, on any
// decoded message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "qv8t/protocol/commands.h"
#include "qv8t/protocol/settingsimage.h"

namespace p = qv8t::protocol;

namespace {

// A parser that accepts a message must have been given its own code.
template <class T>
void ExpectCode(const T& parsed, p::ByteView m, std::uint8_t code) {
    if (parsed && (m.size() < 2 || m[1] != code)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const p::ByteView m(data, size);

    ExpectCode(p::ParseStatusAnswer(m), m, p::kCodeStatus);
    if (const auto mask = p::ParseStatusAnswer(m)) (void)p::StatusMaskText(*mask);
    ExpectCode(p::ParseStartStopAnswer(m), m, p::kCodeStartStop);
    if (const auto a = p::ParseSensorConstantsAnswer(m)) {
        if (m.size() != p::kReadSensorConstantsAnswerLength) std::abort();
        (void)p::DecodeSensorConstants(a->block);
    }
    for (std::uint8_t code : {p::kCodeSensorConstantsSignature, p::kCodeCalibrationSignature}) {
        ExpectCode(p::ParseChannelSignatureAnswer(m, code), m, code);
    }
    if (const auto a = p::ParseCalibrationBlockAnswer(m)) {
        if (a->points.size() > 32) std::abort();
    }
    ExpectCode(p::ParseCalibrationBlockAnswer(m), m, p::kCodeReadCalibrationBlock);
    if (const auto s = p::ParseCommonSettingsAnswer(m)) (void)p::EncodeCommonSettings(*s);
    for (std::uint8_t code :
         {p::kCodeCommonSettingsSignature, p::kCodeRelaySettingsSignature, p::kCodeImageSignature}) {
        ExpectCode(p::ParseSignatureAnswer(m, code), m, code);
    }
    ExpectCode(p::ParseRelaySettingsAnswer(m), m, p::kCodeReadRelaySettings);
    if (const auto c = p::ParseClockAnswer(m)) (void)p::UnitClockText(*c);
    if (const auto info = p::ParseUnitInfoAnswer(m)) (void)p::UnitInfoText(*info);
    ExpectCode(p::ParseImageBlockWrittenAnswer(m), m, p::kCodeWriteImageBlock);
    ExpectCode(p::ParseImageBlockAnswer(m), m, p::kCodeReadImageBlock);
    ExpectCode(p::ParseRejectionAnswer(m), m, p::kCodeRejected);

    // The settings decoders read whatever bytes a unit sent for their block.
    (void)p::DecodeCommonSettings(m);
    (void)p::DecodeSensorConstants(m);
    (void)p::DecodeCalibrationPoints(m);
    (void)p::DecodeCalibrationTable(m);
    if (size > 0) (void)p::RelayAssignmentText(data[0]);
    return 0;
}
