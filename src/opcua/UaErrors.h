#pragma once

#include <QtGlobal>
#include <stdexcept>

// The peer sent something this server cannot take: the connection answers
// with an Error message carrying the status and closes.
class UaProtocolError : public std::runtime_error {
public:
    UaProtocolError(quint32 status, const char* what) : std::runtime_error(what), status_(status) {}
    quint32 Status() const { return status_; }

private:
    quint32 status_;
};

// A service refuses a well-formed request as a whole: answered with a ServiceFault.
class UaServiceError : public std::runtime_error {
public:
    explicit UaServiceError(quint32 status) : std::runtime_error("service fault"), status_(status)
    {}
    quint32 Status() const { return status_; }

private:
    quint32 status_;
};
