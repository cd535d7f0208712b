// The data a screen, or the console's frame, shows: what its loader gave, or, when that is data it
// showed before with their load running behind them, those until the load settles and then what it
// gives. What shows is registered under the screen's key (../shown_data.ts): kept for its later
// loads, and the window's marks are made of it.
import { useEffect, useState } from 'react';
import { useLoaderData } from 'react-router';
import type { PartialData } from '../api/load';
import { show_data } from '../shown_data';

export function useKeptData<T extends PartialData>(key: string): T {
  const loaded = useLoaderData() as T;
  // The outcome of a load that ran behind kept data, for the loaded data it belongs to.
  const [settled, setSettled] = useState<{ of: T; data: T } | null>(null);
  useEffect(() => {
    if (!loaded.reloading) return;
    let live = true;
    void loaded.reloading.then((data) => {
      if (live) setSettled({ of: loaded, data: data as T });
    });
    return () => {
      live = false;
    };
  }, [loaded]);
  const data = settled?.of === loaded ? settled.data : loaded;
  useEffect(() => show_data(key, data), [key, data]);
  return data;
}
