#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The names of the ":Name" parameters in an SQL text, each spelling once
// (drivers tell ":Day" from ":day"), in order of first use. Quoted texts, quoted identifiers,
// comments and PostgreSQL's
// "::" casts hold none.
QStringList SqlParameterNames(QStringView sql);
