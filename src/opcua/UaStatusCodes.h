/*
 * Holds the status codes as quint32 constants in a struct used only as a scope, so callers write
 * UaStatus::Good and the like. UaSubscription::Acknowledge, for example, returns Good or
 * BadSequenceNumberUnknown from here. Every value has its low 16 bits clear.
 */
#pragma once

#include <QtGlobal>

// The status codes this server sends, with their values on the wire.
struct UaStatus {
    // Good is zero, so a status left value-initialised reads as Good.
    static constexpr quint32 Good = 0x00000000;
    // Uncertain is the second-highest bit alone; no specific Uncertain code is listed here.
    static constexpr quint32 Uncertain = 0x40000000;
    // Bad is the top bit alone, and every Bad* entry below is Bad plus a nonzero byte in bits 16
    // to 23, for example BadDecodingError = Bad | 0x00070000.
    static constexpr quint32 Bad = 0x80000000;
    static constexpr quint32 BadInternalError = 0x80020000;
    static constexpr quint32 BadDecodingError = 0x80070000;
    static constexpr quint32 BadEncodingLimitsExceeded = 0x80080000;
    // Entries are grouped loosely rather than sorted by value, so these two high values sit near
    // the top; find a code by searching for its value, not by its position.
    static constexpr quint32 BadRequestTooLarge = 0x80B80000;
    static constexpr quint32 BadResponseTooLarge = 0x80B90000;
    static constexpr quint32 BadServiceUnsupported = 0x800B0000;
    static constexpr quint32 BadNothingToDo = 0x800F0000;
    static constexpr quint32 BadTooManyOperations = 0x80100000;
    static constexpr quint32 BadIdentityTokenInvalid = 0x80200000;
    static constexpr quint32 BadIdentityTokenRejected = 0x80210000;
    static constexpr quint32 BadSecureChannelIdInvalid = 0x80220000;
    static constexpr quint32 BadSessionIdInvalid = 0x80250000;
    static constexpr quint32 BadSessionNotActivated = 0x80270000;
    static constexpr quint32 BadTimestampsToReturnInvalid = 0x802B0000;
    static constexpr quint32 BadNodeIdInvalid = 0x80330000;
    static constexpr quint32 BadNodeIdUnknown = 0x80340000;
    static constexpr quint32 BadAttributeIdInvalid = 0x80350000;
    static constexpr quint32 BadIndexRangeInvalid = 0x80360000;
    static constexpr quint32 BadDataEncodingInvalid = 0x80380000;
    static constexpr quint32 BadNotWritable = 0x803B0000;
    static constexpr quint32 BadOutOfRange = 0x803C0000;
    static constexpr quint32 BadContinuationPointInvalid = 0x804A0000;
    static constexpr quint32 BadNoContinuationPoints = 0x804B0000;
    static constexpr quint32 BadReferenceTypeIdInvalid = 0x804C0000;
    static constexpr quint32 BadBrowseDirectionInvalid = 0x804D0000;
    static constexpr quint32 BadRequestTypeInvalid = 0x80530000;
    static constexpr quint32 BadSecurityModeRejected = 0x80540000;
    static constexpr quint32 BadSecurityPolicyRejected = 0x80550000;
    static constexpr quint32 BadTooManySessions = 0x80560000;
    static constexpr quint32 BadBrowseNameInvalid = 0x80600000;
    static constexpr quint32 BadViewIdUnknown = 0x806B0000;
    static constexpr quint32 BadNoMatch = 0x806F0000;
    static constexpr quint32 BadMaxAgeInvalid = 0x80700000;
    static constexpr quint32 BadWriteNotSupported = 0x80730000;
    static constexpr quint32 BadTypeMismatch = 0x80740000;
    // The BadTcp* codes sit together, from 0x807E0000 to 0x80830000, and keep distinct values.
    static constexpr quint32 BadTcpMessageTypeInvalid = 0x807E0000;
    static constexpr quint32 BadTcpSecureChannelUnknown = 0x807F0000;
    static constexpr quint32 BadTcpMessageTooLarge = 0x80800000;
    static constexpr quint32 BadTcpNotEnoughResources = 0x80810000;
    static constexpr quint32 BadTcpEndpointUrlInvalid = 0x80830000;
    static constexpr quint32 BadRequestTimeout = 0x80850000;
    static constexpr quint32 BadSecureChannelClosed = 0x80860000;
    static constexpr quint32 BadSecureChannelTokenUnknown = 0x80870000;
    static constexpr quint32 BadSequenceNumberInvalid = 0x80880000;
    // BadTimeout and BadSessionClosed come after larger values, out of order. BadTimeout differs
    // from BadRequestTimeout above, so the two must not be swapped.
    static constexpr quint32 BadTimeout = 0x800A0000;
    static constexpr quint32 BadSessionClosed = 0x80260000;
    static constexpr quint32 BadSubscriptionIdInvalid = 0x80280000;
    static constexpr quint32 BadNotSupported = 0x803D0000;
    static constexpr quint32 BadMonitoringModeInvalid = 0x80410000;
    static constexpr quint32 BadMonitoredItemIdInvalid = 0x80420000;
    static constexpr quint32 BadMonitoredItemFilterInvalid = 0x80430000;
    static constexpr quint32 BadMonitoredItemFilterUnsupported = 0x80440000;
    // The subscription and monitored-item codes are grouped from here on, and again their values
    // are not in order.
    static constexpr quint32 BadTooManySubscriptions = 0x80770000;
    static constexpr quint32 BadTooManyPublishRequests = 0x80780000;
    static constexpr quint32 BadNoSubscription = 0x80790000;
    static constexpr quint32 BadSequenceNumberUnknown = 0x807A0000;
    static constexpr quint32 BadMessageNotAvailable = 0x807B0000;
    // BadTooManyMonitoredItems carries the highest value in the list, 0x80DB0000.
    static constexpr quint32 BadTooManyMonitoredItems = 0x80DB0000;
};
