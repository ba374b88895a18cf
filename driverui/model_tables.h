// Numbers of the model-table resources, for the resource script and code.
#pragma once

#define K940_RES_PAPERS 2234
#define K940_RES_BINS 2235
#define K940_RES_RESOLUTIONS 2236
#define K940_RES_DEFAULTS 2237
#define K940_RES_MEDIA 2238
