// DOS build: resident data is ordinary data of the one segment.
#pragma once
#define RESIDENT
