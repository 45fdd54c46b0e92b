#pragma once

#include <QtGlobal>
#include <stdexcept>

// The result codes that travel between the item server and the protocol layer.
struct OpcResult {
    static constexpr quint32 InvalidHandle = 0xC0040001; // OPC_E_INVALIDHANDLE
    static constexpr quint32 BadType = 0xC0040004;       // OPC_E_BADTYPE
    static constexpr quint32 BadRights = 0xC0040006;     // OPC_E_BADRIGHTS
    static constexpr quint32 UnknownItemId = 0xC0040007; // OPC_E_UNKNOWNITEMID
    static constexpr quint32 InvalidItemId = 0xC0040008; // OPC_E_INVALIDITEMID
    static constexpr quint32 TypeMismatch = 0x80020005;  // DISP_E_TYPEMISMATCH
    static constexpr quint32 Overflow = 0x8002000A;      // DISP_E_OVERFLOW
    static constexpr quint32 AccessDenied = 0x80070005;  // E_ACCESSDENIED
};

// An item operation that failed with one of the codes above.
class OpcError : public std::runtime_error {
public:
    explicit OpcError(quint32 code) : std::runtime_error("OPC item operation failed"), code_(code)
    {}
    quint32 Code() const { return code_; }

private:
    quint32 code_;
};
