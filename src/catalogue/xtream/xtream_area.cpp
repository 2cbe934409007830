// Xtream Codes panel client and panel snapshot.
