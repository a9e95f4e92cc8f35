package bookreader;

import java.io.IOException;
import java.io.InputStream;

/** Opens the entries of the book's jar by name ("index", "3.txt"). */
public interface EntrySource {
    /** The entry's bytes, or null when the jar has no such entry. */
    InputStream open(String name) throws IOException;
}
