/*
 * A TQmLookupDataSet whose cursor comes from running its SQL text through Qmqbe::OpenQueryCursor.
 */
#include "xbase/Qmquery.h"

TQmQuery::TQmQuery(TComponent* AOwner) : TQmLookupDataSet(AOwner) {}

TQmQuery::~TQmQuery() {
    closeQuietly(*this);
}

void TQmQuery::SetSQL(const TStrings* Value) { sql_.Assign(Value); }

hDBICur TQmQuery::CreateHandle() { return Qmqbe::OpenQueryCursor(this, sql_.Text()); }
