// Results of the SNMP session layer (sessions, bindings, object identifiers).
// 0 is success; the numbers are those the error box shows texts for, so they
// never change.
#pragma once

namespace snmp {

inline constexpr int kSnmpOk = 0;
inline constexpr int kSnmpObjectError = 3075;  // session could not be opened
inline constexpr int kSnmpVblError = 3076;
inline constexpr int kSnmpEntityError = 3079;
inline constexpr int kSnmpContextError = 3080;
inline constexpr int kSnmpPduError = 3081;
inline constexpr int kSnmpSendError = 3088;
inline constexpr int kSnmpReceiveError = 3089;
inline constexpr int kSnmpPduDataError = 3090;
inline constexpr int kSnmpWrongPduType = 3091;
inline constexpr int kSnmpCountMismatch = 3093;
inline constexpr int kSnmpTimedOut = 3094;
inline constexpr int kSnmpSyntaxMismatch = 3152;
inline constexpr int kSnmpValueInvalid = 3153;  // missing, or larger than the caller's room
inline constexpr int kSnmpGetVbError = 3154;
inline constexpr int kSnmpInvalidParameter = 3155;
inline constexpr int kSnmpTooBig = 3156;      // error status 1
inline constexpr int kSnmpNoSuchName = 3157;  // error status 2
inline constexpr int kSnmpBadValue = 3158;    // error status 3
inline constexpr int kSnmpReadOnly = 3159;    // error status 4
inline constexpr int kSnmpGenErr = 3160;      // error status 5
inline constexpr int kSnmpCancelled = 3161;
inline constexpr int kSnmpTooManyBindings = 3162;  // more bindings than the caller can take

}  // namespace snmp
