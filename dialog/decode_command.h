#pragma once

// Decodes the entry field's text into the four result fields, or warns when it is empty.
void OnDecodeCommand();

void ClearResultFields();
