#pragma once

#include "ReportTemplate.h"

#include <QByteArray>

// Writes a template in the form ReadReportTemplate reads, so that reading the
// result gives back an equal template. Attributes at their defaults are left out.
QByteArray WriteReportTemplateXml(const TReportTemplate& report);
