# Install rules beyond the program itself, and the Debian package (CPack).
