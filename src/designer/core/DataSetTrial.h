#pragma once

#include "DataSource.h"
#include "SqlDataSource.h"
#include "TemplateChecks.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// What a data set's query gave when run from the designer: its columns and
// its first rows, or the database's message.
struct TTrialResult {
    QList<TColumnInfo> columns;
    QList<QVariantList> rows;
    QString message; // not empty: the query could not be run
};

// Runs the query on a connection of its own, opened and closed here, so that
// it may run on any thread; parameters are bound as docvane binds them.
// At most `maxRows` rows are fetched.
TTrialResult RunDataSetTrial(const TDataSetDefinition& dataSet,
                             const TConnectionResolver& connections,
                             const TParameterLookup& parameters, int maxRows = 20);
