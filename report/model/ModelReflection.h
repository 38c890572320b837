#pragma once
// What the report model adds to the reflection registries: the enumeration types of its bands,
// groups, subreports, calculations and variables.

// Registers the model's enumeration types (once; the output's first). Called by the report's
// construction.
void RegisterReportModelEnums();
